#pragma once
// Captures one keyboard shortcut (a key with the Control, Shift and Alt state) for action
// assignment and bookmarks. Lone modifiers are ignored; reserved keys and shortcuts already in use
// are refused with a message under the field, and the shortcut captured before stays.
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>
#include "app_export.h"
#include "globals/models/input_commands.h"

class CustomShortcutManager;
class QLabel;
class QLineEdit;

struct KeyboardShortcutFieldOptions {
  QString fieldLabel;
  QString helperText;
  // The on-screen keyboard types one character; otherwise raw key presses are read.
  bool useSoftKeyboard = false;
  QList<KeyboardInputCommand> existingShortcuts;
  // When false the keys that drive the prompter are reserved.
  bool allowPrompterKeys = false;
  // The accepted shortcut, or none when the field is cleared.
  std::function<void(std::optional<KeyboardInputCommand>)> onShortcutChanged;
};

class APP_EXPORT KeyboardShortcutField : public QWidget {
  Q_OBJECT
 public:
  static constexpr int maxLines = 8;

  explicit KeyboardShortcutField(KeyboardShortcutFieldOptions options, QWidget* parent = nullptr);

  // Asks which keyboard to use: true on-screen, false attached, none when cancelled.
  static QCoro::Task<std::optional<bool>> shouldUseSoftKeyboard();
  // The 13 keys that never make a shortcut alone (modifiers and Fn), in a fixed order.
  static const QList<qint64>& ignoredKeys();

  // The capture rule; answers whether the key was accepted.
  bool processLogicalKey(qint64 logicalKeyId, bool control, bool shift, bool alt);
  // The on-screen keyboard's step: the text the field shows after an edit from oldText to newText.
  QString formatEditUpdate(const QString& oldText, const QString& newText);
  void clear();

  const std::optional<KeyboardInputCommand>& shortcut() const { return _shortcut; }
  QString text() const;
  QString errorText() const { return _error; }
  const QList<qint64>& reservedKeyboardKeys() const { return _reserved; }
  QLineEdit* lineEdit() const { return _edit; }
  CustomShortcutManager* shortcutManager() const { return _manager; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void _showError(const QString& text);
  void _applyColors();

  KeyboardShortcutFieldOptions _options;
  QList<qint64> _reserved;
  std::optional<KeyboardInputCommand> _shortcut;
  QString _error;
  QLabel* _label = nullptr;
  QLineEdit* _edit = nullptr;
  QLabel* _helper = nullptr;
  QLabel* _errorLabel = nullptr;
  CustomShortcutManager* _manager = nullptr;
  bool _formatting = false;
};
