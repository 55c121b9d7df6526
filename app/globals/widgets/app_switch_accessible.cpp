/*
 * Describes an AppSwitch to assistive technology as a check box. It reports the checked and
 * pressed state, a name and a toggle action, and all of these are read from the switch itself.
 */
#include "globals/widgets/app_switch_accessible.h"

#include "globals/widgets/app_switch.h"

AppSwitchAccessible::AppSwitchAccessible(AppSwitch* widget) : QAccessibleWidget(widget, QAccessible::CheckBox) {
  // Tells accessibility clients that toggled(bool) changes this control's state.
  addControllingSignal(QStringLiteral("toggled(bool)"));
}

void AppSwitchAccessible::install() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  // The factory gives a null interface for anything that is not an AppSwitch, so other widgets
  // keep their usual interfaces.
  QAccessible::installFactory([](const QString&, QObject* object) -> QAccessibleInterface* {
    auto* widget = qobject_cast<AppSwitch*>(object);
    return widget ? new AppSwitchAccessible(widget) : nullptr;
  });
}

AppSwitch* AppSwitchAccessible::_switch() const { return static_cast<AppSwitch*>(widget()); }

QAccessible::State AppSwitchAccessible::state() const {
  QAccessible::State state = QAccessibleWidget::state();
  state.checkable = true;
  state.checked = _switch()->isChecked();
  state.pressed = _switch()->isDown();
  return state;
}

QString AppSwitchAccessible::text(QAccessible::Text t) const {
  // Without an explicit accessible name, the button's own text serves as the name.
  if (t == QAccessible::Name && widget()->accessibleName().isEmpty()) return _switch()->text();
  return QAccessibleWidget::text(t);
}

QStringList AppSwitchAccessible::actionNames() const {
  if (!widget()->isEnabled()) return {};
  return {toggleAction(), setFocusAction()};
}

void AppSwitchAccessible::doAction(const QString& actionName) {
  if (!widget()->isEnabled()) return;
  // A press is handled like a toggle: click() flips the checked state of the checkable button and
  // emits its signals.
  if (actionName == toggleAction() || actionName == pressAction()) _switch()->click();
  else QAccessibleWidget::doAction(actionName);
}

QStringList AppSwitchAccessible::keyBindingsForAction(const QString& actionName) const {
  if (actionName == toggleAction()) return {QStringLiteral("Space")};
  return QAccessibleWidget::keyBindingsForAction(actionName);
}
