#include "globals/widgets/custom_shortcut_manager.h"
#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

// Qt hands a key to the focus widget first, and on its way a focused button clicks on Space, Tab and
// the arrows move the focus, a dialog closes on Escape and QShortcut/QAction shortcuts fire through
// ShortcutOverride. Inside the scope every key is an input of its own, so the manager looks at key
// events before any widget of the scope does: an application-wide filter that ignores everything
// outside its scope. The scope closest to the receiver wins, so scopes can nest.
CustomShortcutManager::CustomShortcutManager(QWidget* scope, KeyDownCallback onKeyDown)
    : QObject(scope), _scope(scope), _onKeyDown(std::move(onKeyDown)) {
  if (qApp) qApp->installEventFilter(this);
}

CustomShortcutManager::~CustomShortcutManager() {
  if (qApp) qApp->removeEventFilter(this);
}

bool CustomShortcutManager::handleKeypress(QWidget* context, QKeyEvent* event) {
  if (event->type() == QEvent::KeyPress && _onKeyDown) _onKeyDown(context, *event);
  event->accept();
  return true;
}

CustomShortcutManager* CustomShortcutManager::managerFor(const QWidget* widget) {
  for (const QWidget* w = widget; w; w = w->parentWidget()) {
    if (auto* manager = w->findChild<CustomShortcutManager*>(QString(), Qt::FindDirectChildrenOnly))
      return manager;
    if (w->isWindow()) break;
  }
  return nullptr;
}

bool CustomShortcutManager::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride) return false;
  if (!_scope || !watched->isWidgetType()) return false;
  auto* receiver = static_cast<QWidget*>(watched);
  if (receiver != _scope && !_scope->isAncestorOf(receiver)) return false;
  if (managerFor(receiver) != this) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  if (_leftAlone && _leftAlone(*key)) {
    if (type == QEvent::KeyPress && _onKeyDown) _onKeyDown(_scope, *key);
    return false;
  }
  if (type == QEvent::ShortcutOverride) {
    // Accepting the override keeps the shortcut map away; the key press itself follows.
    event->accept();
    return true;
  }
  return handleKeypress(_scope, key);
}
