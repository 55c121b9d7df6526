#pragma once
// Names for a screen reader: the controls of a row or a field are named by the title a sighted
// user reads beside them, unless they carry a name or a text of their own (labels say their text);
// a button with a text of its own is described by the title.
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include "app_export.h"

namespace AccessibleNames {
// Names the focusable controls of `value` (itself included) after `label`; those in `ours` were
// named so before and are named again. Answers every control that now bears the label.
APP_EXPORT QList<QPointer<QWidget>> nameAfter(QWidget* value, const QString& label, const QList<QPointer<QWidget>>& ours = {});
}  // namespace AccessibleNames
