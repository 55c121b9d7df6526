#pragma once
// The small tab with a chevron that stays at the edge when a slide panel is out of view.
#include <QWidget>
#include "app_export.h"
#include "globals/widgets/slide_panel_options.h"

class QVariantAnimation;

class APP_EXPORT SlidePanelGrabber : public QWidget {
  Q_OBJECT
 public:
  SlidePanelGrabber(Anchor anchor, bool tappable, QWidget* parent = nullptr);

  static QSize sizeFor(Anchor anchor);
  QSize sizeHint() const override { return sizeFor(_anchor); }

  // The chevron's turn in radians: 0 points to the panel's edge, pi away from it.
  void setChevronAngle(qreal radians);
  qreal chevronAngle() const { return _chevronAngle; }
  QString chevronIcon() const;

  // Fades background and chevron in or out; a hidden grabber keeps its place.
  void setShown(bool shown, bool animated = true);
  bool isShown() const { return _shown; }
  // 0 (transparent) to 1 (fully drawn), following setShown over 200 ms.
  qreal visibility() const { return _visibility; }

  // The grabber's outline: the corners away from the edge are rounded.
  static QPainterPath shape(Anchor anchor, const QRectF& rect);

  static constexpr int colorChangeMs = 200;
  static constexpr qreal cornerRadius = 8;
  static constexpr int chevronSize = 32;

 Q_SIGNALS:
  void tapped();
  void visibilityChanged(qreal visibility);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  Anchor _anchor;
  bool _tappable;
  bool _pressed = false;
  bool _shown = true;
  qreal _visibility = 1.0;
  qreal _chevronAngle = 0.0;
  QVariantAnimation* _fade;
};
