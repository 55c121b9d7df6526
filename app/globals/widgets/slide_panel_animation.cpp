/*
 * Drives a panel's slide value from 0 (in view) to 1 (out of view) with a linear
 * QVariantAnimation; the easing is applied only when the value is read through curvedValue.
 * animateTo chooses the curve when a move starts from rest, scales the duration by the distance
 * left, and marks the status closing or opening. When the animation finishes, the handler snaps
 * the value to the end value and settles the status at rest.
 */
#include "globals/widgets/slide_panel_animation.h"

#include <QPointF>
#include <QVariantAnimation>
#include <cmath>

namespace {
// A single cubic Bézier segment from (0,0) to (1,1), shaped by the two given control points.
QEasingCurve bezier(qreal x1, qreal y1, qreal x2, qreal y2) {
  QEasingCurve curve(QEasingCurve::BezierSpline);
  curve.addCubicBezierSegment(QPointF(x1, y1), QPointF(x2, y2), QPointF(1, 1));
  return curve;
}
}  // namespace

SlidePanelAnimation::SlidePanelAnimation(qreal initialValue, int durationMs, QObject* parent)
    : QObject(parent),
      _animation(new QVariantAnimation(this)),
      _value(qBound(0.0, initialValue, 1.0)),
      _durationMs(qMax(0, durationMs)),
      _status(_value >= 1.0 ? Status::outOfView : Status::inView) {
  // Kept linear because the easing is applied when the value is read in curvedValue, not to the
  // stored value.
  _animation->setEasingCurve(QEasingCurve::Linear);
  connect(_animation, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& v) { setValue(v.toReal()); });
  connect(_animation, &QVariantAnimation::finished, this, [this] {
    // Makes sure the stored value lands exactly on the target, whatever the last frame delivered.
    setValue(_animation->endValue().toReal());
    setStatus(_value >= 1.0 ? Status::outOfView : Status::inView);
  });
}

qreal SlidePanelAnimation::closingCurve(qreal t) {
  static const QEasingCurve curve = bezier(0.19, 1.0, 0.22, 1.0);
  return curve.valueForProgress(qBound(0.0, t, 1.0));
}

qreal SlidePanelAnimation::openingCurve(qreal t) {
  static const QEasingCurve curve = bezier(0.95, 0.05, 0.795, 0.035);
  return curve.valueForProgress(qBound(0.0, t, 1.0));
}

qreal SlidePanelAnimation::curvedValue() const {
  if (_value <= 0.0 || _value >= 1.0) return _value;
  return _closingCurve ? closingCurve(_value) : openingCurve(_value);
}

void SlidePanelAnimation::close() { animateTo(1.0); }
void SlidePanelAnimation::open() { animateTo(0.0); }

void SlidePanelAnimation::animateTo(qreal target) {
  const bool fromRest = _status == Status::inView || _status == Status::outOfView;
  _animation->stop();
  if (fromRest) _closingCurve = target > _value;
  const qreal distance = std::abs(target - _value);
  // For example, 300 ms with the value at 0.4 opening towards 0 gives 300 × 0.4 = 120 ms; a zero
  // distance or duration jumps straight to the target.
  const int duration = int(std::lround(_durationMs * distance));
  if (duration <= 0) {
    setValue(target);
    setStatus(target >= 1.0 ? Status::outOfView : Status::inView);
    return;
  }
  setStatus(target > _value ? Status::closing : Status::opening);
  _animation->setStartValue(_value);
  _animation->setEndValue(target);
  _animation->setDuration(duration);
  _animation->start();
}

void SlidePanelAnimation::setValue(qreal value) {
  // Adding 1 to both sides lets qFuzzyCompare work near 0, where comparing with zero directly
  // would always report a difference.
  if (qFuzzyCompare(1.0 + value, 1.0 + _value)) return;
  _value = value;
  Q_EMIT valueChanged(_value);
}

void SlidePanelAnimation::setStatus(Status status) {
  if (status == _status) return;
  _status = status;
  Q_EMIT statusChanged(status);
}
