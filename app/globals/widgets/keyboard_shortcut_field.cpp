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
  _edit->setReadOnly(!_options.useSoftKeyboard);
  _edit->setMinimumHeight(40);
  _label->setBuddy(_edit);
  QAction* clearAction = _edit->addAction(
      QIcon(MaterialIcons::pixmap(QStringLiteral("close"), 18, palette().color(QPalette::Text), devicePixelRatioF())),
      QLineEdit::TrailingPosition);
  clearAction->setObjectName(QStringLiteral("shortcutFieldClear"));
  connect(clearAction, &QAction::triggered, this, &KeyboardShortcutField::clear);
  layout->addWidget(_edit);
  _helper = new QLabel(_options.helperText, this);
  _helper->setObjectName(QStringLiteral("shortcutFieldHelper"));
  _helper->setWordWrap(true);
  _helper->setVisible(!_options.helperText.isEmpty());
  layout->addWidget(_helper);
  _errorLabel = new QLabel(this);
  _errorLabel->setObjectName(QStringLiteral("shortcutFieldError"));
  _errorLabel->setWordWrap(true);
  // The error's room is kept from the start: a dialog holding the field does not grow when one shows.
  _errorLabel->setMinimumHeight(2 * _errorLabel->fontMetrics().lineSpacing());
  _errorLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  layout->addWidget(_errorLabel);
  _applyColors();

  // Every key that reaches the field is its input: no focus move, no dialog button, no shortcut.
  _manager = new CustomShortcutManager(_edit, [this](QWidget*, const QKeyEvent& event) {
    const Qt::KeyboardModifiers m = event.modifiers();
    processLogicalKey(LogicalKeys::fromKeyEvent(event), m.testFlag(Qt::ControlModifier), m.testFlag(Qt::ShiftModifier),
                      m.testFlag(Qt::AltModifier));
  });
  if (_options.useSoftKeyboard) {
    connect(_edit, &QLineEdit::textEdited, this, [this](const QString& now) {
      if (_formatting) return;
      const QString before = _shortcut ? KeyboardInputCommand::fixKeyLabel(LogicalKeys::label(_shortcut->logicalKeyId))
                                       : QString();
      const QString shown = formatEditUpdate(before, now);
      _formatting = true;
      _edit->setText(shown);
      _formatting = false;
    });
  }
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
  _edit->setText(candidate.getKeyLabel());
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
  _edit->clear();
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
