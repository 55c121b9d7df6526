/*
 * Turns left-button presses on one widget into tapped or longPressed signals. A press starts a
 * single-shot timer: a release before the timer fires is a tap, and the timer's timeout is a long
 * press. Moving past slop, a hide, or the window losing activation cancels both.
 */
#include "globals/widgets/tap_long_press_filter.h"

#include <QMouseEvent>
#include <QWidget>

TapLongPressFilter::TapLongPressFilter(QWidget* target) : QObject(target) {
  _timer.setSingleShot(true);
  _timer.setInterval(longPressMs);
  // Clearing _pressed here means the release that follows a long press emits no tap as well.
  connect(&_timer, &QTimer::timeout, this, [this] {
    _pressed = false;
    Q_EMIT longPressed();
  });
  target->installEventFilter(this);
}

bool TapLongPressFilter::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() != Qt::LeftButton) break;
      _pressed = true;
      _pressPos = mouse->globalPosition();
      _timer.start();
      break;
    }
    case QEvent::MouseMove: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      // Distance is measured in global coordinates with the Manhattan length, so a press at
      // (100,100) that moves to (105,104) (distance 9) is dropped as a drag.
      if (_pressed && (mouse->globalPosition() - _pressPos).manhattanLength() > slop) {
        _pressed = false;
        _timer.stop();
      }
      break;
    }
    case QEvent::MouseButtonRelease:
      if (_pressed && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        _pressed = false;
        _timer.stop();
        Q_EMIT tapped();
      }
      break;
    case QEvent::Hide:
    case QEvent::WindowDeactivate:
      _pressed = false;
      _timer.stop();
      break;
    default: break;
  }
  // Events are only watched and never consumed, so the target still receives every press and
  // release.
  return QObject::eventFilter(watched, event);
}
