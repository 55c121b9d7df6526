/*
 * Draws two opposite 120-degree arcs that a looping animation turns clockwise once per period, and
 * runs that animation only while the widget is shown.
 */
#include "modules/splash/widgets/dual_ring_spinner.h"

#include <QPainter>
#include <QVariantAnimation>

DualRingSpinner::DualRingSpinner(int size, double lineWidth, QColor color, int periodMs, QWidget* parent)
    : QWidget(parent), _lineWidth(lineWidth), _color(color), _animation(new QVariantAnimation(this)) {
  // The ring's line lies inside its box, so the box grows by the line width.
  const int box = size + static_cast<int>(lineWidth) * 2;
  // Example: size 40 with lineWidth 4 gives a fixed 48 by 48 box.
  setFixedSize(box, box);
  _animation->setStartValue(0.0);
  _animation->setEndValue(360.0);
  _animation->setDuration(periodMs);
  // A loop count of -1 repeats without end; show and hide start and stop it, so a hidden spinner
  // causes no repaints.
  _animation->setLoopCount(-1);
  connect(_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    _angle = v.toDouble();
    update();
  });
}

void DualRingSpinner::showEvent(QShowEvent*) { _animation->start(); }
void DualRingSpinner::hideEvent(QHideEvent*) { _animation->stop(); }

void DualRingSpinner::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPen pen(_color, _lineWidth / 2.0, Qt::SolidLine, Qt::FlatCap);
  p.setPen(pen);
  const double inset = _lineWidth / 2.0;
  const QRectF ring = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
  // Qt measures arcs in sixteenths of a degree, with positive angles counterclockwise, so negating
  // the angle turns the arcs clockwise; at 90 degrees the start is -1440.
  const int start = static_cast<int>(-_angle * 16);
  p.drawArc(ring, start, 120 * 16);
  // The second arc starts half a turn after the first, so the two 120-degree arcs sit opposite
  // each other with 60-degree gaps between them.
  p.drawArc(ring, start + 180 * 16, 120 * 16);
}
