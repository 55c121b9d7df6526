#include "core/utils/accessible_names.h"

#include <QAbstractButton>
#include <QLabel>

namespace AccessibleNames {
QList<QPointer<QWidget>> nameAfter(QWidget* value, const QString& label, const QList<QPointer<QWidget>>& ours) {
  QList<QPointer<QWidget>> named;
  if (!value) return named;
  QList<QWidget*> controls{value};
  controls << value->findChildren<QWidget*>();
  for (QWidget* control : controls) {
    if (control->focusPolicy() == Qt::NoFocus) continue;
    // A button with a text and a label say what they show; the button's title is read after it
    // ("Inactive", then "Voice Scroll").
    const auto* button = qobject_cast<QAbstractButton*>(control);
    const bool ownName = !control->accessibleName().isEmpty() && !ours.contains(control);
    if (button && !button->text().isEmpty() && button->text() != label &&
        (control->accessibleDescription().isEmpty() || ours.contains(control)))
      control->setAccessibleDescription(label);
    if (ownName || (button && !button->text().isEmpty()) || qobject_cast<QLabel*>(control)) continue;
    control->setAccessibleName(label);
    named << control;
  }
  return named;
}
}  // namespace AccessibleNames
