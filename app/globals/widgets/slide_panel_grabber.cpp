/*
 * Draws the edge tab of a slide panel: a filled outline with square corners against the edge and
 * rounded ones away from it, and a chevron turned by setChevronAngle. setShown fades the tab by
 * running _fade from the present visibility to 0 or 1. Each animation step, and each change made
 * without animation, repaints and emits visibilityChanged, so the owner can follow the fade. A
 * tappable grabber emits tapped after a left press and release inside it; an untappable one lets
 * mouse events pass through to what lies beneath.
 */
#include "globals/widgets/slide_panel_grabber.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <cmath>
#include "globals/widgets/material_icons.h"
#include "globals/widgets/slide_panel_colors.h"
#include "translations/app_translations.h"

SlidePanelGrabber::SlidePanelGrabber(Anchor anchor, bool tappable, QWidget* parent)
    : QWidget(parent), _anchor(anchor), _tappable(tappable), _fade(new QVariantAnimation(this)) {
  // The size is fixed, so layouts never stretch the tab: 32×48 at a left or right edge, 48×32 at
  // top or bottom.
  setFixedSize(sizeFor(anchor));
  setAccessibleName(tr_(QStringLiteral("slidePanelGrabber")));
  if (_tappable) setCursor(Qt::PointingHandCursor);
  else setAttribute(Qt::WA_TransparentForMouseEvents);
  _fade->setDuration(colorChangeMs);
  // Each step stores the new opacity, repaints and reports it, so the owner can follow the fade
  // frame by frame.
  connect(_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    _visibility = v.toReal();
    update();
    Q_EMIT visibilityChanged(_visibility);
  });
}

QSize SlidePanelGrabber::sizeFor(Anchor anchor) { return isVerticalEdge(anchor) ? QSize(32, 48) : QSize(48, 32); }

void SlidePanelGrabber::setChevronAngle(qreal radians) {
  // qFuzzyCompare is unreliable when a value is zero, so both sides are shifted by 1; an angle
  // within rounding of the current one skips the repaint.
  if (qFuzzyCompare(1.0 + radians, 1.0 + _chevronAngle)) return;
  _chevronAngle = radians;
  update();
}

QString SlidePanelGrabber::chevronIcon() const {
  switch (_anchor) {
    case Anchor::left: return QStringLiteral("chevron_left");
    case Anchor::right: return QStringLiteral("chevron_right");
    case Anchor::top: return QStringLiteral("expand_less");
    case Anchor::bottom: return QStringLiteral("expand_more");
  }
  // Reached only if _anchor holds a value outside the four enumerators; the name is then empty.
  return {};
}

void SlidePanelGrabber::setShown(bool shown, bool animated) {
  // A repeated call does nothing, so a fade already running toward the same state is left to
  // finish.
  if (shown == _shown) return;
  _shown = shown;
  // Stopping first lets a reversal start from wherever the running fade has reached; e.g. hiding
  // at visibility 0.6 runs 0.6 to 0 over the full 200 ms.
  _fade->stop();
  if (!animated) {
    _visibility = shown ? 1.0 : 0.0;
    update();
    Q_EMIT visibilityChanged(_visibility);
    return;
  }
  _fade->setStartValue(_visibility);
  _fade->setEndValue(shown ? 1.0 : 0.0);
  _fade->start();
}

QPainterPath SlidePanelGrabber::shape(Anchor anchor, const QRectF& r) {
  // arcTo takes the bounding square of a whole circle, so each quarter arc of radius 8 sits in a
  // 16×16 square in its corner.
  const qreal d = 2 * cornerRadius;
  // Start at the rounded side and go round: square corners stay against the edge.
  QPainterPath path;
  // Angles are degrees from three o'clock, and a negative sweep turns clockwise on screen; arcTo
  // joins each arc to the current point with a straight line.
  switch (anchor) {
    case Anchor::left:  // rounded on the right
      path.moveTo(r.topLeft());
      path.arcTo(QRectF(r.right() - d, r.top(), d, d), 90, -90);
      path.arcTo(QRectF(r.right() - d, r.bottom() - d, d, d), 0, -90);
      path.lineTo(r.bottomLeft());
      break;
    case Anchor::right:  // rounded on the left
      path.moveTo(r.topRight());
      path.lineTo(r.bottomRight());
      path.arcTo(QRectF(r.left(), r.bottom() - d, d, d), 270, -90);
      path.arcTo(QRectF(r.left(), r.top(), d, d), 180, -90);
      break;
    case Anchor::top:  // rounded at the bottom
      path.moveTo(r.topLeft());
      path.lineTo(r.topRight());
      path.arcTo(QRectF(r.right() - d, r.bottom() - d, d, d), 0, -90);
      path.arcTo(QRectF(r.left(), r.bottom() - d, d, d), 270, -90);
      break;
    case Anchor::bottom:  // rounded at the top
      path.moveTo(r.bottomLeft());
      path.arcTo(QRectF(r.left(), r.top(), d, d), 180, -90);
      path.arcTo(QRectF(r.right() - d, r.top(), d, d), 90, -90);
      path.lineTo(r.bottomRight());
      break;
  }
  // Closing adds the last straight side back to the start point.
  path.closeSubpath();
  return path;
}

void SlidePanelGrabber::paintEvent(QPaintEvent*) {
  // Nothing is drawn once fully faded, but the widget keeps its size and place, so hiding does not
  // shift the layout.
  if (_visibility <= 0.0) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setOpacity(_visibility);
  const SlidePanelColors colors = SlidePanelColors::from(palette());
  // The fill colour is read from the palette at each paint, so a theme change shows on the next
  // repaint.
  painter.fillPath(shape(_anchor, QRectF(rect())), colors.primary);
  // The 32-pixel icon box is centred; at 32×48 it sits at (0, 8).
  const QRectF box((width() - chevronSize) / 2.0, (height() - chevronSize) / 2.0, chevronSize, chevronSize);
  // Rotating about the box's centre turns the chevron in place; radians become degrees for rotate,
  // so pi flips it to point away from the edge.
  painter.translate(box.center());
  painter.rotate(_chevronAngle * 180.0 / M_PI);
  painter.translate(-box.center());
  MaterialIcons::paint(painter, box, chevronIcon(), colors.onPrimary);
}

void SlidePanelGrabber::mousePressEvent(QMouseEvent* event) {
  // Other buttons, and every press on an untappable grabber, go on to QWidget.
  if (!_tappable || event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  _pressed = true;
  event->accept();
}

void SlidePanelGrabber::mouseReleaseEvent(QMouseEvent* event) {
  // A release counts only when this widget saw the matching left press.
  if (!_pressed || event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
  _pressed = false;
  event->accept();
  // Emitted only if the pointer is still over the tab, so pressing and sliding off cancels the
  // tap.
  if (rect().contains(event->position().toPoint())) Q_EMIT tapped();
}
