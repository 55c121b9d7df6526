#include "core/window_manager.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include "core/async.h"

WindowManager& WindowManager::instance() {
  static WindowManager manager;
  return manager;
}

void WindowManager::attach(QWidget* window) {
  if (_window) _window->removeEventFilter(this);
  _window = window;
  if (_window) _window->installEventFilter(this);
}

void WindowManager::setCloseGuard(CloseGuard guard) { _closeGuard = std::move(guard); }

bool WindowManager::eventFilter(QObject* watched, QEvent* event) {
  if (watched != _window || event->type() != QEvent::Close) return QObject::eventFilter(watched, event);
  // Asked only while the window is on screen: a window already gone closes without a question.
  if (_closeGuard && !_closeConfirmed && _window->isVisible()) {
    // The question is asked on the event loop; the window closes again once it is answered yes.
    event->ignore();
    if (!_asking) spawn(_askThenClose());
    return true;
  }
  QTimer::singleShot(0, this, &WindowManager::_closeTheRest);
  return QObject::eventFilter(watched, event);
}

void WindowManager::_closeTheRest() {
  if (!_window || _window->isVisible()) return;
  // The application ends with its window: a window of its own left on screen (a dialog opened
  // without a parent) would keep it running with nothing to come back to.
  for (QWidget* other : QApplication::topLevelWidgets())
    if (other != _window && other->isWindow() && other->isVisible()) other->close();
}

QCoro::Task<> WindowManager::_askThenClose() {
  _asking = true;
  const CloseGuard guard = _closeGuard;
  const bool mayClose = co_await guard();
  _asking = false;
  if (!mayClose || !_window) co_return;
  // A guard that answers at once answers inside the first close, which refuses a second one: close
  // again on the next turn.
  QTimer::singleShot(0, _window, [this] {
    if (!_window) return;
    _closeConfirmed = true;
    _window->close();
    _closeConfirmed = false;
  });
}

void WindowManager::setMinimumSize(QSize size) {
  if (_window) _window->setMinimumSize(size);
}

void WindowManager::setSize(QSize size) {
  if (!_window) return;
  // Never larger than the screen it stands on: on a small screen a window wider than it would open
  // with its sides, and the drawer or the window's buttons, out of reach.
  QScreen* screen = _window->screen() ? _window->screen() : QGuiApplication::primaryScreen();
  if (screen) {
    // The frame the window system draws around it, where it is known (once the window is shown).
    const QSize frame = _window->frameGeometry().size() - _window->geometry().size();
    size = size.boundedTo((screen->availableGeometry().size() - frame).expandedTo(_window->minimumSize()));
  }
  _window->resize(size);
}

void WindowManager::center() {
  if (!_window) return;
  QScreen* screen = _window->screen() ? _window->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  QRect frame = _window->frameGeometry();
  frame.moveCenter(screen->availableGeometry().center());
  _window->move(frame.topLeft());
}

void WindowManager::setTitle(const QString& title) {
  if (_window) _window->setWindowTitle(title);
}

void WindowManager::show() {
  if (_window) _window->show();
}

void WindowManager::maximize() {
  if (_window) _window->showMaximized();
  Q_EMIT stateChanged();
}

void WindowManager::unmaximize() {
  if (_window) _window->showNormal();
  Q_EMIT stateChanged();
}

bool WindowManager::isMaximized() const { return _window && _window->isMaximized(); }

void WindowManager::minimize() {
  if (_window) _window->showMinimized();
  Q_EMIT stateChanged();
}

void WindowManager::setFullScreen(bool on) {
  if (!_window) return;
  if (on) _window->showFullScreen();
  else _window->showNormal();
  Q_EMIT stateChanged();
}

bool WindowManager::isFullScreen() const { return _window && _window->isFullScreen(); }

void WindowManager::close() {
  if (_window) _window->close();
}

void WindowManager::startDragging() {
  if (_window && _window->windowHandle()) _window->windowHandle()->startSystemMove();
}
