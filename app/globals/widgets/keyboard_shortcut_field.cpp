#include "globals/widgets/keyboard_shortcut_field.h"

#include <QAction>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include "core/utils/logical_keys.h"
#include "core/utils/misc_helper.h"
#include "core/values/app_themes.h"
#include "core/widgets/line_limited_label.h"
#include "core/widgets/prompt_dialog.h"
#include "globals/widgets/custom_shortcut_manager.h"
#include "globals/widgets/material_icons.h"
#include "translations/app_translations.h"

const QList<qint64>& KeyboardShortcutField::ignoredKeys() {
  using namespace LogicalKeyIds;
  static const QList<qint64> keys{control, controlLeft, controlRight, shift, shiftLeft, shiftRight, alt,
                                  altLeft, altRight,    meta,         metaLeft, metaRight, fn};
  return keys;
}

KeyboardShortcutField::KeyboardShortcutField(KeyboardShortcutFieldOptions options, QWidget* parent)
    : QWidget(parent), _options(std::move(options)) {
  setObjectName(QStringLiteral("keyboardShortcutField"));
  using namespace LogicalKeyIds;
  _reserved = _options.allowPrompterKeys ? QList<qint64>{tab}
                                         : QList<qint64>{escape, space, arrowUp, arrowDown, arrowLeft, arrowRight, tab};

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(4);
  _label = new QLabel(_options.fieldLabel, this);
  _label->setObjectName(QStringLiteral("shortcutFieldLabel"));
  layout->addWidget(_label);
  _edit = new QLineEdit(this);
  _edit->setObjectName(QStringLiteral("shortcutFieldEdit"));
  _edit->setAlignment(Qt::AlignCenter);
  _edit->setMinimumHeight(40);
  // Once a shortcut is in, Return confirms the dialog around the field.
  _edit->setProperty(PromptDialog::confirmsOnReturnProperty, true);
  if (!_options.useSoftKeyboard) {
    // Raw keys only: the field's cursor shows where keys go, but no text is typed, pasted or dropped.
    _edit->setContextMenuPolicy(Qt::NoContextMenu);
    _edit->setAcceptDrops(false);
  }
  _edit->installEventFilter(this);
  _label->setBuddy(_edit);
  QAction* clearAction = _edit->addAction(
      QIcon(MaterialIcons::pixmap(QStringLiteral("close"), 18, palette().color(QPalette::Text), devicePixelRatioF())),
      QLineEdit::TrailingPosition);
  clearAction->setObjectName(QStringLiteral("shortcutFieldClear"));
  connect(clearAction, &QAction::triggered, this, [this] {
    clear();
    _edit->setFocus(Qt::MouseFocusReason);
  });
  layout->addWidget(_edit);
  _helper = new LineLimitedLabel(_options.helperText, maxLines, this);
  _helper->setObjectName(QStringLiteral("shortcutFieldHelper"));
  _helper->setVisible(!_options.helperText.isEmpty());
  layout->addWidget(_helper);
  _errorLabel = new LineLimitedLabel(QString(), maxLines, this);
  _errorLabel->setObjectName(QStringLiteral("shortcutFieldError"));
  // The error's room is kept from the start: a dialog holding the field does not grow when one shows.
  _errorLabel->setMinimumHeight(2 * _errorLabel->fontMetrics().lineSpacing());
  layout->addWidget(_errorLabel);
  _applyColors();
  _setRecording(true);

  // Every key that reaches the field is its input (no dialog button, no shortcut), except the
  // few that let a keyboard out of it.
  _manager = new CustomShortcutManager(_edit, [this](QWidget*, const QKeyEvent& event) { _onKeyDown(event); });
  _manager->setLeftAlone([this](const QKeyEvent& event) { return _leftAlone(event); });
  connect(_edit, &QLineEdit::textEdited, this, [this](const QString& now) {
    if (_formatting) return;
    // Raw keys never type; what came by a paste or an input method is put back.
    _formatting = true;
    _setText(_options.useSoftKeyboard ? formatEditUpdate(_shown, now) : _shown);
    _formatting = false;
  });
}

bool KeyboardShortcutField::_leftAlone(const QKeyEvent& event) const {
  switch (event.key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return true;
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter: return !_recording;
    default: return false;
  }
}

void KeyboardShortcutField::_onKeyDown(const QKeyEvent& event) {
  const int key = event.key();
  const KeyboardInputCommand pressed = KeyboardInputCommand::fromKeyEvent(event);
  if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
    // Never a shortcut: said so while waiting for one, and the focus moves on.
    if (_recording) processLogicalKey(pressed.logicalKeyId, pressed.control, pressed.shift, pressed.alt);
    _setRecording(false);
    return;
  }
  if (_leftAlone(event)) return;
  if (!_recording && (key == Qt::Key_Backspace || key == Qt::Key_Delete) && event.modifiers() == Qt::NoModifier) {
    clear();
    return;
  }
  if (processLogicalKey(pressed.logicalKeyId, pressed.control, pressed.shift, pressed.alt)) _setRecording(false);
}

void KeyboardShortcutField::_setRecording(bool on) {
  _recording = on;
  if (_options.useSoftKeyboard) return;
  // The cursor shows while the field waits; no input method stands between the keys and the field.
  _edit->setReadOnly(!on);
  _edit->setAttribute(Qt::WA_InputMethodEnabled, false);
}

void KeyboardShortcutField::_setText(const QString& text) {
  _shown = text;
  _edit->setText(text);
}

bool KeyboardShortcutField::eventFilter(QObject* watched, QEvent* event) {
  if (watched == _edit) {
    switch (event->type()) {
      case QEvent::FocusIn: {
        // Opened or clicked, the field waits for any key at once. Reached by Tab it leaves Escape
        // and Return to the dialog (other keys are still taken) until Backspace or a click.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason) _setRecording(reason != Qt::TabFocusReason && reason != Qt::BacktabFocusReason);
        break;
      }
      case QEvent::FocusOut:
        if (static_cast<QFocusEvent*>(event)->reason() != Qt::ActiveWindowFocusReason &&
            static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
          _setRecording(false);
        break;
      case QEvent::MouseButtonPress: _setRecording(true); break;
      default: break;
    }
  }
  return QWidget::eventFilter(watched, event);
}

QString KeyboardShortcutField::text() const { return _edit->text(); }

bool KeyboardShortcutField::processLogicalKey(qint64 logicalKeyId, bool control, bool shift, bool alt) {
  if (ignoredKeys().contains(logicalKeyId)) return false;
  const KeyboardInputCommand candidate(logicalKeyId, control, shift, alt);
  if (_reserved.contains(logicalKeyId)) {
    _showError(tr_(QStringLiteral("editorBookmarkDialogErrorReservedShortcutKey"), {candidate.getKeyLabel()}));
    return false;
  }
  for (const KeyboardInputCommand& existing : _options.existingShortcuts) {
    if (existing == candidate) {
      _showError(tr_(QStringLiteral("editorBookmarkDialogErrorShortcutExist"), {candidate.getKeyLabel()}));
      return false;
    }
  }
  _showError(QString());
  _shortcut = candidate;
  _setText(candidate.getKeyLabel());
  if (_options.onShortcutChanged) _options.onShortcutChanged(candidate);
  return true;
}

QString KeyboardShortcutField::formatEditUpdate(const QString& oldText, const QString& newText) {
  QString typed = oldText.isEmpty() ? newText : QString(newText).remove(oldText);
  typed = typed.toUpper();
  const auto key = LogicalKeys::findByLabel(typed);
  if (!key) return QString();
  return processLogicalKey(*key, false, false, false) ? typed : QString();
}

void KeyboardShortcutField::clear() {
  // An error already shown stays until the next accepted key.
  _shortcut.reset();
  _setText(QString());
  _setRecording(true);
  if (_options.onShortcutChanged) _options.onShortcutChanged(std::nullopt);
}

void KeyboardShortcutField::_showError(const QString& text) {
  _error = text;
  _errorLabel->setText(text);
}

void KeyboardShortcutField::_applyColors() {
  const AppThemeData& theme = AppThemes::currentTheme();
  QPalette helper = _helper->palette();
  helper.setColor(QPalette::WindowText, theme.isDark() ? QColor(255, 255, 255, 150) : QColor(0, 0, 0, 150));
  _helper->setPalette(helper);
  QPalette error = _errorLabel->palette();
  error.setColor(QPalette::WindowText, theme.error);
  _errorLabel->setPalette(error);
}

void KeyboardShortcutField::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::PaletteChange && _helper && _errorLabel) _applyColors();
}

QCoro::Task<std::optional<bool>> KeyboardShortcutField::shouldUseSoftKeyboard() {
  auto* text = new QLabel(tr_(QStringLiteral("actionAssignmentChooseKeyboardHelperText")));
  text->setWordWrap(true);
  auto answer = [](std::optional<bool> value) {
    return [value](PromptContext& prompt) {
      prompt.close(value ? PromptResult(QVariant(*value)) : PromptResult(std::nullopt));
    };
  };
  QList<MiscHelper::DialogAction> actions{
      {tr_(QStringLiteral("actionAssignmentChooseKeyboardUseOnScreen")), answer(true)},
      {tr_(QStringLiteral("actionAssignmentChooseKeyboardUseAttached")), answer(false)}};
  // The last button is the dialog's own: Cancel, answering none. The arguments are made first:
  // temporaries inside an awaited call trip the compiler.
  const std::optional<QString> title = tr_(QStringLiteral("actionAssignmentChooseKeyboardTitle"));
  const std::optional<QString> noCancel;
  const std::optional<QString> cancel = tr_(QStringLiteral("cancel"));
  const MiscHelper::Action none = answer(std::nullopt);
  const PromptResult result = co_await MiscHelper::showCustomDialog(text, title, true, actions, noCancel, cancel, none);
  if (!result || !result->canConvert<bool>()) co_return std::nullopt;
  co_return result->toBool();
}
