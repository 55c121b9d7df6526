#pragma once
// The card of a slide panel: its controls along the edge on a rounded, shaded plate.
#include <QList>
#include <QWidget>
#include "app_export.h"
#include "globals/widgets/slide_panel_options.h"

class QPainterPath;
class QScrollArea;

class APP_EXPORT SlidePanelCard : public QWidget {
  Q_OBJECT
 public:
  SlidePanelCard(const QList<QWidget*>& controls, const SlidePanelOptions& options, QWidget* parent = nullptr);

  // The plate inside the margin.
  QRectF plateRect() const;
  QScrollArea* scrollArea() const { return _scrollArea; }

  // A soft shadow under shape for a given depth; the two panel parts share it.
  static void paintShadow(QPainter& painter, const QPainterPath& shape, qreal elevation);

  static constexpr qreal cornerRadius = 8;
  static constexpr int padding = 4;
  static constexpr int spacing = 4;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QMargins _margin;
  qreal _elevation;
  QScrollArea* _scrollArea = nullptr;
};
