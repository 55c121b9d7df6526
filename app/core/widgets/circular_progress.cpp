/*
 * Draws a three-quarter arc in the highlight colour that turns once every 1333 ms for as long as
 * the widget exists, repainting on each animation step.
 */
#include "core/widgets/circular_progress.h"

#include <QPainter>
#include <QVariantAnimation>

CircularProgress::CircularProgress(QWidget* parent) : QWidget(parent), _spin(new QVariantAnimation(this)) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  _spin->setStartValue(0.0);
  _spin->setEndValue(360.0);
  _spin->setDuration(1333);
  _spin->setLoopCount(-1);
  connect(_spin, &QVariantAnimation::valueChanged, this, [this] { update(); });
  _spin->start();
}

void CircularProgress::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const int stroke = 4;
  const QRectF box = QRectF(rect()).adjusted(stroke, stroke, -stroke, -stroke);
  QPen pen(palette().color(QPalette::Highlight), stroke);
  pen.setCapStyle(Qt::RoundCap);
  painter.setPen(pen);
  // Qt angles run counter-clockwise in sixteenths of a degree.
  const int start = int(-_spin->currentValue().toDouble() * 16) + 90 * 16;
  painter.drawArc(box, start, -270 * 16);
}
