/*
 * BookmarkDialogContent builds the label field with an error line under it, then a
 * KeyboardShortcutField whose change callback keeps _shortcut current. showInputBookmark first
 * asks on native mobile whether to use the soft keyboard, then shows the content in a custom
 * dialog. The dialog's OK runs accept and closes the prompt with a BookmarkInput. Cancelling the
 * keyboard question, cancelling the dialog, or any result that is not a BookmarkInput all yield
 * nullopt.
 */
#include "modules/editor/widgets/bookmark_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include "core/utils/misc_helper.h"
#include "core/utils/platform_helper.h"
#include "core/values/app_themes.h"
#include "globals/widgets/keyboard_shortcut_field.h"
#include "translations/app_translations.h"

BookmarkDialogContent::BookmarkDialogContent(const QList<KeyboardInputCommand>& existingShortcuts, bool useSoftKeyboard,
                                             QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("bookmarkDialogContent"));
  setMinimumWidth(400);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(4);
  auto* caption = new QLabel(tr_(QStringLiteral("editorBookmarkDialogLabelLabel")), this);
  layout->addWidget(caption);
  _label = new QLineEdit(this);
  _label->setObjectName(QStringLiteral("bookmarkLabel"));
  _label->setAlignment(Qt::AlignCenter);
  caption->setBuddy(_label);
  layout->addWidget(_label);
  _error = new QLabel(this);
  _error->setObjectName(QStringLiteral("bookmarkLabelError"));
  QPalette red = _error->palette();
  // The error line is drawn in the current theme's error colour.
  red.setColor(QPalette::WindowText, AppThemes::currentTheme().error);
  _error->setPalette(red);
  // Its line is kept while empty, so the dialog keeps its size when the error shows.
  _error->setMinimumHeight(_error->fontMetrics().lineSpacing());
  layout->addWidget(_error);
  // textEdited fires only for the user's typing, so the error goes as soon as the label is changed
  // by hand.
  connect(_label, &QLineEdit::textEdited, this, [this] { _error->clear(); });
  layout->addSpacing(32);

  KeyboardShortcutFieldOptions options;
  options.fieldLabel = tr_(QStringLiteral("editorBookmarkDialogLabelShortcut"));
  options.helperText = tr_(QStringLiteral("editorBookmarkDialogHelperShortcut"));
  options.useSoftKeyboard = useSoftKeyboard;
  // The field is given the shortcuts already in use, so that it can turn down one another bookmark
  // has.
  options.existingShortcuts = existingShortcuts;
  options.allowPrompterKeys = false;
  // None here means the field holds no shortcut; the bookmark is then made without one.
  options.onShortcutChanged = [this](std::optional<KeyboardInputCommand> shortcut) { _shortcut = std::move(shortcut); };
  _field = new KeyboardShortcutField(std::move(options), this);
  layout->addWidget(_field);
  // Focus given to the content lands in the label field.
  setFocusProxy(_label);
}

bool BookmarkDialogContent::accept() {
  // Any non-empty text passes, whitespace alone included; the label is not trimmed.
  if (!_label->text().isEmpty()) return true;
  _error->setText(tr_(QStringLiteral("editorBookmarkDialogErrorLabelEmpty")));
  return false;
}

QCoro::Task<std::optional<BookmarkInput>> BookmarkDialog::showInputBookmark(QList<KeyboardInputCommand> existingShortcuts,
                                                                           QString title) {
  bool soft = false;
  if (PlatformHelper::isNativeMobile()) {
    const auto choice = co_await KeyboardShortcutField::shouldUseSoftKeyboard();
    // No choice means the question was dismissed, so no dialog is shown at all.
    if (!choice) co_return std::nullopt;
    soft = *choice;
  }
  auto* content = new BookmarkDialogContent(existingShortcuts, soft);
  // The confirm action holds only this QPointer, so a press after the content has been destroyed
  // does nothing.
  QPointer<BookmarkDialogContent> guard(content);
  // The label is typed first.
  QTimer::singleShot(0, content, [content] { content->labelEdit()->setFocus(Qt::PopupFocusReason); });
  // The arguments are made first: temporaries inside an awaited call trip the compiler.
  const std::optional<QString> heading = title;
  const QList<MiscHelper::DialogAction> none;
  const std::optional<QString> cancel = tr_(QStringLiteral("cancel"));
  const std::optional<QString> ok = tr_(QStringLiteral("ok"));
  const MiscHelper::Action confirm = [guard](PromptContext& prompt) {
    // With an empty label, accept shows the error and the dialog stays open.
    if (!guard || !guard->accept()) return;
    BookmarkInput input{guard->labelEdit()->text(), guard->shortcut()};
    prompt.close(QVariant::fromValue(input));
  };
  const PromptResult result = co_await MiscHelper::showCustomDialog(content, heading, true, none, cancel, ok, confirm);
  // A dialog closed any other way than by confirm carries no BookmarkInput.
  if (!result || !result->canConvert<BookmarkInput>()) co_return std::nullopt;
  co_return result->value<BookmarkInput>();
}
