#pragma once
// The dialog that makes a bookmark: a label (required, taken as typed) and an optional jump
// shortcut that no other bookmark of the script uses.
#include <QList>
#include <QString>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>
#include <utility>
#include "app_export.h"
#include "globals/models/input_commands.h"

class KeyboardShortcutField;
class QLineEdit;
class QLabel;

struct BookmarkInput {
  QString label;
  std::optional<KeyboardInputCommand> shortcut;
};

// The dialog's content: the label field with its error line and the shortcut field.
class APP_EXPORT BookmarkDialogContent : public QWidget {
  Q_OBJECT
 public:
  BookmarkDialogContent(const QList<KeyboardInputCommand>& existingShortcuts, bool useSoftKeyboard,
                        QWidget* parent = nullptr);

  QLineEdit* labelEdit() const { return _label; }
  QLabel* labelError() const { return _error; }
  KeyboardShortcutField* shortcutField() const { return _field; }
  const std::optional<KeyboardInputCommand>& shortcut() const { return _shortcut; }
  // OK's check: false (and the error shown) while the label is empty.
  bool accept();

 private:
  QLineEdit* _label;
  QLabel* _error;
  KeyboardShortcutField* _field;
  std::optional<KeyboardInputCommand> _shortcut;
};

class APP_EXPORT BookmarkDialog {
 public:
  BookmarkDialog() = delete;
  // None when cancelled.
  static QCoro::Task<std::optional<BookmarkInput>> showInputBookmark(QList<KeyboardInputCommand> existingShortcuts,
                                                                    QString title);
};
