#pragma once
// What a screen reader finds on a screen: the accessible tree under a widget, walked as an
// assistive technology walks it, and the controls in it that the keyboard reaches but a reader
// could not name or would announce as something they are not.
#include <QAccessible>
#include <QAccessibleInterface>
#include <QAccessibleValueInterface>
#include <QMetaEnum>
#include <QStringList>
#include <QWidget>
#include <functional>

namespace TestSupport {
struct AccessibleControl {
  QAccessibleInterface* node;
  QString path;  // role names from the root down, with object names where there are
};

inline QString roleName(QAccessible::Role role) {
  const QMetaEnum roles = QMetaEnum::fromType<QAccessible::Role>();
  const char* name = roles.valueToKey(role);
  return name ? QString::fromLatin1(name) : QString::number(role);
}

// Every node under `root` that is shown and takes the keyboard (the focusable state), in tree order.
inline QList<AccessibleControl> focusableControls(QWidget* root) {
  QList<AccessibleControl> found;
  std::function<void(QAccessibleInterface*, const QString&, int)> walk = [&](QAccessibleInterface* node,
                                                                              const QString& path, int depth) {
    if (!node || !node->isValid() || depth > 64) return;
    const QAccessible::State state = node->state();
    if (state.invisible || state.offscreen) return;
    QString here = path + QLatin1Char('/') + roleName(node->role());
    if (QObject* object = node->object(); object && !object->objectName().isEmpty())
      here += QLatin1Char('#') + object->objectName();
    if (state.focusable && !state.disabled) found.append({node, here});
    for (int i = 0; i < node->childCount(); ++i) walk(node->child(i), here, depth + 1);
  };
  walk(QAccessible::queryAccessibleInterface(root), QString(), 0);
  return found;
}

// The focusable controls a reader would announce without a name, each by its path.
inline QStringList unnamedControls(QWidget* root) {
  QStringList unnamed;
  for (const AccessibleControl& control : focusableControls(root))
    if (control.node->text(QAccessible::Name).trimmed().isEmpty()) unnamed << control.path;
  return unnamed;
}

// The interface of a widget, and what a reader says of it: role, name, and value or state.
inline QString announced(QWidget* widget) {
  QAccessibleInterface* node = QAccessible::queryAccessibleInterface(widget);
  if (!node) return QStringLiteral("<none>");
  QString said = roleName(node->role()) + QStringLiteral(" \"") + node->text(QAccessible::Name) + QLatin1Char('"');
  if (QAccessibleValueInterface* value = node->valueInterface())
    said += QStringLiteral(" value ") + value->currentValue().toString() + QStringLiteral(" of ") +
            value->minimumValue().toString() + QStringLiteral("..") + value->maximumValue().toString();
  if (node->state().checkable) said += node->state().checked ? QStringLiteral(" checked") : QStringLiteral(" unchecked");
  return said;
}
}  // namespace TestSupport
