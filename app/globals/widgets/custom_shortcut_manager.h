#pragma once
// Turns every key-down inside a widget subtree (the scope) into one callback call and keeps all key
// events of the scope to itself: no focus move, no button press, no application shortcut sees them.
#include <QObject>
#include <QPointer>
#include <functional>
#include "app_export.h"

class QKeyEvent;
class QWidget;

class APP_EXPORT CustomShortcutManager : public QObject {
  Q_OBJECT
 public:
  // context is the scope; auto-repeated key-downs of a held key arrive one by one.
  using KeyDownCallback = std::function<void(QWidget* context, const QKeyEvent& event)>;

  // Watches scope and everything inside it, and lives as long as scope (its parent).
  CustomShortcutManager(QWidget* scope, KeyDownCallback onKeyDown);
  ~CustomShortcutManager() override;

  QWidget* scope() const { return _scope; }
  // Keys this answers true for (asked before the callback sees them) still reach the callback, and
  // then go on to the widgets as usual: a field that records keys can let Tab move the focus on.
  void setLeftAlone(std::function<bool(const QKeyEvent& event)> leftAlone) { _leftAlone = std::move(leftAlone); }

  // One key event that reached the scope: a key-down goes to the callback. Every key event,
  // key-up included, is answered handled (true) and marked accepted.
  bool handleKeypress(QWidget* context, QKeyEvent* event);

  // The manager whose scope is closest around widget; none when no scope holds it.
  static CustomShortcutManager* managerFor(const QWidget* widget);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointer<QWidget> _scope;
  KeyDownCallback _onKeyDown;
  std::function<bool(const QKeyEvent&)> _leftAlone;
};
