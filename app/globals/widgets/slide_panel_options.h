#pragma once
// What a slide panel is built with: its edge, its place along it and its behaviour.
#include <QMargins>
#include <QString>
#include <functional>

// The edge a panel sits at.
enum class Anchor { left, right, top, bottom };

// Where a panel sits along a left or right edge; at a top or bottom edge every value centres it.
enum class PanelAlignment { start, center, end };

inline bool isVerticalEdge(Anchor anchor) { return anchor == Anchor::left || anchor == Anchor::right; }

struct SlidePanelOptions {
  Anchor anchor = Anchor::left;
  PanelAlignment alignment = PanelAlignment::center;
  // Shadow depth of the card and the grabber.
  qreal elevation = 0;
  // Space around the card, part of the distance the panel slides.
  QMargins margin{4, 4, 4, 4};
  // Starts in view (true) or out of view (false).
  bool isOpen = true;
  // The controls scroll along the edge when they do not fit.
  bool scrollable = false;
  // While out of view the grabber shows only under the pointer (desktop) or after a tap (mobile).
  bool autoHideGrabber = false;
  // No grabber at all: only togglePanelVisible moves the panel.
  bool hideGrabber = false;
  // Receives the whole panel's width (left, right) or height (top, bottom) once it is first shown.
  std::function<void(qreal)> onPanelExtent;
  // True when a grabber tap starts opening the panel, false when it starts closing it.
  std::function<void(bool)> onOpenChanged;
  // Becomes the panel's object name, so a page finds it with SlidePanel::find.
  QString key;
  // A pointer-driven desktop (hover shows an auto-hidden grabber) or a touch system (a tap does).
  bool nativeDesktop = true;
  int durationMs = 500;
};
