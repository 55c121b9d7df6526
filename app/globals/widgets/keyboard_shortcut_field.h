#pragma once
// Captures one keyboard shortcut (a key with the Control, Shift and Alt state) for action
// assignment and bookmarks. Lone modifiers are ignored; reserved keys and shortcuts already in use
// are refused with a message under the field, and the shortcut captured before stays.
// The field waits for a shortcut (its cursor showing) from the moment it is opened or clicked
// until one is captured; then Escape, Return and Enter do their usual work in the dialog again,
// Backspace and Delete clear it to wait anew, and Tab always moves the focus on.
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>
#include "app_export.h"
#include "globals/models/input_commands.h"

class CustomShortcutManager;
class LineLimitedLabel;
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

  // Waiting for a shortcut: every key but Tab is taken as one.
  bool isRecording() const { return _recording; }

  const std::optional<KeyboardInputCommand>& shortcut() const { return _shortcut; }
  QString text() const;
  QString errorText() const { return _error; }
  const QList<qint64>& reservedKeyboardKeys() const { return _reserved; }
  QLineEdit* lineEdit() const { return _edit; }
  LineLimitedLabel* helperLabel() const { return _helper; }
  LineLimitedLabel* errorLabel() const { return _errorLabel; }
  CustomShortcutManager* shortcutManager() const { return _manager; }

 protected:
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void _showError(const QString& text);
  void _setRecording(bool on);
  void _setText(const QString& text);
  void _onKeyDown(const QKeyEvent& event);
  bool _leftAlone(const QKeyEvent& event) const;
  void _applyColors();

  KeyboardShortcutFieldOptions _options;
  QList<qint64> _reserved;
  std::optional<KeyboardInputCommand> _shortcut;
  QString _error;
  QLabel* _label = nullptr;
  QLineEdit* _edit = nullptr;
  LineLimitedLabel* _helper = nullptr;
  LineLimitedLabel* _errorLabel = nullptr;
  CustomShortcutManager* _manager = nullptr;
  bool _formatting = false;
  bool _recording = true;
  // What the field shows, as this field last set it: the on-screen keyboard's edits start from it.
  QString _shown;
};
