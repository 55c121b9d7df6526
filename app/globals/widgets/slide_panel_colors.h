#pragma once
// The theme colours the slide panels paint with, read from a widget's palette.
#include <QColor>
#include <QPalette>
#include "app_export.h"

// The themes put their colours into the application palette: the primary (`normal`) colour as
// Highlight, the text drawn on it as HighlightedText, the secondary (`light`) colour as Link, the
// card colour as Base; the brightness shows in the Window colour.
struct APP_EXPORT SlidePanelColors {
  QColor primary;
  QColor secondary;
  QColor primaryText;
  QColor surface;
  bool dark = false;

  static SlidePanelColors from(const QPalette& palette) {
    SlidePanelColors colors;
    colors.primary = palette.color(QPalette::Active, QPalette::Highlight);
    colors.secondary = palette.color(QPalette::Active, QPalette::Link);
    colors.surface = palette.color(QPalette::Active, QPalette::Base);
    colors.dark = palette.color(QPalette::Active, QPalette::Window).lightness() < 128;
    // The primary text colour: the text on the primary colour, but white in dark brightness, as the
    // themes draw their titles there (a yellow theme's dark text would vanish on a dark card).
    colors.primaryText = colors.dark ? QColor(Qt::white) : palette.color(QPalette::Active, QPalette::HighlightedText);
    return colors;
  }
};
