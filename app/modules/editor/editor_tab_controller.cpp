#include "modules/editor/editor_tab_controller.h"

#include <algorithm>

ScriptTabController::ScriptTabController(int length, int initialIndex, QObject* parent)
    : QObject(parent), _length(std::max(0, length)), _index(std::clamp(initialIndex, 0, std::max(0, _length - 1))),
      _previousIndex(_index) {}

void ScriptTabController::animateTo(int index) {
  if (_length == 0) return;
  const int target = std::clamp(index, 0, _length - 1);
  if (target == _index) return;
  _previousIndex = _index;
  _index = target;
  Q_EMIT indexChanged(_index);
}
