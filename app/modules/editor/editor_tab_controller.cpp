/*
 * ScriptTabController keeps a tab count and the selected index. animateTo moves the index at once,
 * and a QVariantAnimation then eases _value from wherever it stands to the new index over
 * animationMs. Each frame stores the value and emits animationChanged, and the end snaps _value to
 * the exact index.
 */
#include "modules/editor/editor_tab_controller.h"

#include <QEasingCurve>
#include <QVariantAnimation>
#include <algorithm>

ScriptTabController::ScriptTabController(int length, int initialIndex, QObject* parent)
    : QObject(parent), _length(std::max(0, length)), _index(std::clamp(initialIndex, 0, std::max(0, _length - 1))),
      _previousIndex(_index), _value(_index), _animation(new QVariantAnimation(this)) {
  _animation->setDuration(animationMs);
  _animation->setEasingCurve(QEasingCurve::OutCubic);
  connect(_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    _value = value.toDouble();
    Q_EMIT animationChanged(_value);
  });
  connect(_animation, &QVariantAnimation::finished, this, [this] {
    // Example: going from tab 0 to tab 2, frames report values from 0.0 toward 2.0, and this last
    // emit gives exactly 2.
    _value = _index;
    Q_EMIT animationChanged(_value);
  });
}

bool ScriptTabController::indexIsChanging() const { return _animation->state() == QAbstractAnimation::Running; }

void ScriptTabController::animateTo(int index) {
  // With no tabs there is nothing to select, and the clamp below would have an empty range.
  if (_length == 0) return;
  const int target = std::clamp(index, 0, _length - 1);
  if (target == _index) return;
  _previousIndex = _index;
  _index = target;
  // A change during a change starts from where the first one had got to.
  _animation->stop();
  _animation->setStartValue(_value);
  _animation->setEndValue(double(_index));
  // Listeners see the new index while animationValue still holds the old position.
  Q_EMIT indexChanged(_index);
  _animation->start();
}
