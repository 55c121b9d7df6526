/*
 * Builds and runs the action assignment sheet: a header of buttons above a scrolling column, with
 * one row per action holding its chips and an add menu. The sheet works on its own copy, _edited,
 * taken from the app settings at construction. Reset, import, chip removal and the add dialogs
 * change only that copy, mark the sheet changed and rebuild the rows; save writes the copy back to
 * the settings. When edits are unsaved, closing by the Close button, by Escape or by the window
 * asks first. The header is rebuilt whenever the window crosses 800 pixels wide, switching between
 * separate buttons and a menu.
 */
#include "modules/settings/widgets/action_assignment_content.h"

#include <QFileInfo>
#include <QFrame>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include "core/async.h"
#include "core/service_registry.h"
#include "core/utils/file_helper.h"
#include "core/utils/misc_helper.h"
#include "core/utils/platform_helper.h"
#include "core/values/app_themes.h"
#include "core/widgets/transparent_scroll_area.h"
#include "globals/controllers/app_logger.h"
#include "globals/controllers/global_controller.h"
#include "globals/widgets/keyboard_shortcut_field.h"
#include "globals/widgets/material_icons.h"
#include "globals/widgets/popup_menu_button.h"
#include "globals/widgets/settings_header.h"
#include "globals/widgets/settings_row.h"
#include "modules/settings/models/action_assignment_edits.h"
#include "modules/settings/widgets/action_assignment_chip.h"
#include "modules/settings/widgets/chip_wrap.h"
#include "modules/settings/widgets/menu_icon_button.h"
#include "services/media_event_service.h"
#include "translations/app_translations.h"

namespace {
using Edits = ActionAssignmentEdits;
constexpr int headerButtonSize = 36;
constexpr int headerButtonGap = 6;
// The room a row's title takes beside its value, which _fitChips subtracts when chips sit beside
// the title.
constexpr int labelRoom = SettingsRow::minLabelWidth + SettingsRow::gap;
constexpr int narrowRows = 300;  // below this the chips go under the action's title
// The rows' right margin, kept clear for the vertical scroll bar; _fitChips takes it off the width
// as well.
constexpr int scrollBarRoom = 12;
constexpr int dialogContentWidth = 300;  // the titles of the add dialogs keep to one line where they can

QPixmap icon(const QString& name, int size, const QColor& color, qreal ratio = 1.0) {
  return MaterialIcons::pixmap(name, size, color, ratio);
}

// Menu entries get an icon drawn at whatever size and colour the menu asks for, at a ratio of 1.
std::function<QPixmap(int, const QColor&)> entryIcon(const QString& name) {
  return [name](int size, const QColor& color) { return icon(name, size, color); };
}

// This helper and logError do nothing when GlobalController has no logger.
void warn(const QString& text) {
  if (AppLogger* logger = GlobalController::appLogger()) logger->w(text);
}

void logError(const QString& text) {
  if (AppLogger* logger = GlobalController::appLogger()) logger->e(text);
}

// An outlined icon button with its text as tooltip.
QToolButton* outlinedButton(const QString& name, const QString& iconName, const QString& tip, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QStringLiteral("actionAssignmentButton-") + name);
  button->setToolTip(tip);
  button->setAccessibleName(tip);
  button->setCursor(Qt::PointingHandCursor);
  button->setFixedSize(headerButtonSize, headerButtonSize);
  button->setIconSize(QSize(20, 20));
  const AppThemeData& theme = AppThemes::currentTheme();
  QColor border = theme.onSurface;
  border.setAlphaF(0.3f);
  QColor hover = theme.onSurface;
  hover.setAlphaF(0.08f);
  // The button is a circle (radius 18, half of 36) with a faint outline and a hover tint; when
  // disabled, its border takes the theme's divider colour.
  button->setStyleSheet(QStringLiteral("QToolButton { border: 1px solid %1; border-radius: %2px; background: transparent; }"
                                       "QToolButton:hover { background: %3; }"
                                       "QToolButton:disabled { border-color: %4; }")
                            .arg(border.name(QColor::HexArgb))
                            .arg(headerButtonSize / 2)
                            .arg(hover.name(QColor::HexArgb), theme.divider.name(QColor::HexArgb)));
  const QColor ink = theme.onSurface;
  QIcon glyph;
  // Separate pixmaps for the Normal and Disabled states, so a disabled button such as Save shows
  // its icon in the theme's disabledText colour.
  glyph.addPixmap(icon(iconName, 20, ink, button->devicePixelRatioF()), QIcon::Normal);
  glyph.addPixmap(icon(iconName, 20, theme.disabledText, button->devicePixelRatioF()), QIcon::Disabled);
  button->setIcon(glyph);
  return button;
}

// Plain functions that hand back the prompt's task: g++ 12 destroys the temporary arguments of a
// call inside a co_await twice, and here there is no co_await around them.
QCoro::Task<std::optional<bool>> ask(const QString& question) { return MiscHelper::showConfirmDialog(question); }

// The dialog offers Cancel and OK; onOk runs on OK, and the add dialogs close the prompt from it
// only when they accept.
QCoro::Task<PromptResult> addDialog(QWidget* content, const QString& title, const MiscHelper::Action& onOk) {
  return MiscHelper::showCustomDialog(content, title, true, {}, tr_(QStringLiteral("cancel")), tr_(QStringLiteral("ok")), onOk);
}

template <typename E>
QList<std::pair<QString, QString>> titledEntries(const QMap<E, QString>& titles) {
  QList<std::pair<QString, QString>> out;
  for (E value : enumValues<E>()) out.append({enumName(value), titles.value(value)});
  return out;
}
}  // namespace

// Every name the header may register in _buttons. Only some exist at a time: reset, import and
// export when the window is wide, menu when it is narrow.
const QStringList& ActionAssignmentContent::headerButtonNames() {
  static const QStringList names{QStringLiteral("reset"), QStringLiteral("import"), QStringLiteral("export"),
                                 QStringLiteral("save"),  QStringLiteral("close"),  QStringLiteral("menu")};
  return names;
}

ActionAssignmentContent::ActionAssignmentContent(QWidget* parent)
    : QWidget(parent), _global(ServiceRegistry::instance().find<GlobalController>()) {
  setObjectName(QStringLiteral("actionAssignmentContent"));
  QStringList dropped;
  // Starts from the saved assignments minus whatever the sheet cannot show, and logs a warning for
  // each entry left out.
  Edits::transferValues(Edits::shownOnly(_global->appSettings.actionAssignments, &dropped), _edited);
  for (const QString& line : dropped) warn(QStringLiteral("Action assignment: not shown and not kept: ") + line);

  _layout = new QVBoxLayout(this);
  _layout->setContentsMargins(0, 12, 0, 0);
  _layout->setSpacing(0);
  _scroll = new TransparentScrollArea(this);
  // Only a frame around what it holds: Tab goes to the controls inside, which bring themselves into view.
  _scroll->setFocusPolicy(Qt::NoFocus);
  _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  _column = new QWidget(_scroll);
  _rowsLayout = new QVBoxLayout(_column);
  _rowsLayout->setContentsMargins(0, 0, scrollBarRoom, 0);
  _rowsLayout->setSpacing(0);
  _scroll->setWidget(_column);
  // headerSpace keeps room above the scroll area; _buildHeader inserts the header at index 0,
  // ahead of this spacing.
  _layout->addSpacing(headerSpace);
  _layout->addWidget(_scroll, 1);
  // The header's form is chosen from the current width, and it is rebuilt later only when the
  // window crosses the threshold.
  _builtWide = _windowIsWide();
  _buildHeader();
  _buildRows();
}

// Wide means more than 800 pixels; at exactly 800 the narrow header with its menu is used.
bool ActionAssignmentContent::_windowIsWide() const { return window()->width() > 800; }

void ActionAssignmentContent::_markChanged() {
  _changed = true;
  // Both header forms have a Save button, but the lookup is guarded for the case where none
  // exists.
  if (QAbstractButton* save = _buttons.value(QStringLiteral("save"))) save->setEnabled(true);
}

void ActionAssignmentContent::_buildHeader() {
  // A rebuild removes the old header; deleteLater frees it only after the current event, which may
  // be the window's resize or show.
  if (_header) {
    _layout->removeWidget(_header);
    _header->hide();
    _header->deleteLater();
  }
  // _buttons is filled again for the new header, and Save's enabled state is taken from _changed,
  // so a rebuild keeps it.
  _buttons.clear();
  QPointer<ActionAssignmentContent> self(this);
  // run turns a coroutine member into a click handler that starts it only while the sheet still
  // exists.
  auto run = [self](QCoro::Task<> (ActionAssignmentContent::*operation)()) {
    return [self, operation] {
      if (self) spawn((self->*operation)());
    };
  };
  QList<QWidget*> trailing;
  auto add = [&](const QString& name, const QString& iconName, const QString& key, auto operation) {
    QToolButton* button = outlinedButton(name, iconName, tr_(key), nullptr);
    connect(button, &QToolButton::clicked, this, run(operation));
    _buttons.insert(name, button);
    trailing << button;
  };
  if (_builtWide) {
    add(QStringLiteral("reset"), QStringLiteral("refresh"), QStringLiteral("actionAssignmentContentHeaderButtonReset"),
        &ActionAssignmentContent::handleReset);
    add(QStringLiteral("import"), QStringLiteral("file_upload"), QStringLiteral("actionAssignmentContentHeaderButtonImport"),
        &ActionAssignmentContent::handleImport);
    add(QStringLiteral("export"), QStringLiteral("file_download"),
        QStringLiteral("actionAssignmentContentHeaderButtonExport"), &ActionAssignmentContent::handleExport);
  }
  add(QStringLiteral("save"), QStringLiteral("check"), QStringLiteral("actionAssignmentContentHeaderButtonSave"),
      &ActionAssignmentContent::save);
  add(QStringLiteral("close"), QStringLiteral("close"), QStringLiteral("actionAssignmentContentHeaderButtonClose"),
      &ActionAssignmentContent::close);
  _buttons.value(QStringLiteral("save"))->setEnabled(_changed);
  if (!_builtWide) {
    auto* menu = new MenuIconButton;
    menu->setObjectName(QStringLiteral("actionAssignmentButton-menu"));
    menu->setToolTip(tr_(QStringLiteral("labelShowMenu")));
    const QColor mark = ActionAssignmentChip::markColor();
    menu->setIconSource([mark](int size, qreal ratio) { return icon(QStringLiteral("more_horiz"), size, mark, ratio); });
    menu->setEntries({{QStringLiteral("reset"), tr_(QStringLiteral("actionAssignmentContentHeaderButtonReset")), {}, {}},
                      {QStringLiteral("import"), tr_(QStringLiteral("actionAssignmentContentHeaderButtonImport")), {}, {}},
                      {QStringLiteral("export"), tr_(QStringLiteral("actionAssignmentContentHeaderButtonExport")), {}, {}}});
    // Once the menu has closed.
    connect(menu, &MenuIconButton::chosen, this, [self](const QString& value) {
      // menuDelayMs puts off the operation. The QPointer serves as both the timer's context and a
      // guard, so nothing runs once the sheet is gone. Any value other than reset or import runs
      // export.
      QTimer::singleShot(menuDelayMs, self, [self, value] {
        if (!self) return;
        if (value == QLatin1String("reset")) spawn(self->handleReset());
        else if (value == QLatin1String("import")) spawn(self->handleImport());
        else spawn(self->handleExport());
      });
    });
    _buttons.insert(QStringLiteral("menu"), menu);
    trailing << menu;
  }
  _header = new SettingsHeader(tr_(QStringLiteral("actionAssignment")), trailing, true, QMargins(), false, this);
  _layout->insertWidget(0, _header);
}

void ActionAssignmentContent::_buildRows(std::optional<PrompterActions> edited) {
  // Empties the rows layout, its stretch included, before the rows are made again from _edited.
  while (QLayoutItem* item = _rowsLayout->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();  // the chip that asked for this may still be in its own signal
    }
    delete item;
  }
  // _rows and _wraps only point into the old rows, so they are emptied along with them.
  _rows.clear();
  _wraps.clear();
  QPointer<ActionAssignmentContent> self(this);
  const QColor mark = ActionAssignmentChip::markColor();
  for (const auto& [action, commands] : _edited) {
    auto* wrap = new ChipWrap;
    for (const CommandPtr& command : commands) {
      auto* chip = new ActionAssignmentChip(command);
      // The action and the command are held by value, so the removal asks about exactly this chip
      // even after the rows are rebuilt.
      connect(chip, &ActionAssignmentChip::removeRequested, this, [self, action = action, command] {
        if (self) spawn(self->removeChip(action, command));
      });
      wrap->addView(chip);
    }
    // The add menu goes last in each wrap, and addButton relies on that to find it.
    auto* add = new MenuIconButton;
    add->setObjectName(QStringLiteral("actionAssignmentAdd-") + enumName(action));
    add->setFixedSize(32, 32);
    add->setIconSource([mark](int size, qreal ratio) { return icon(QStringLiteral("add"), size, mark, ratio); });
    add->setEntries({{QStringLiteral("keyboard"), tr_(QStringLiteral("actionAssignmentContentTagAddKeyboard")),
                      entryIcon(QStringLiteral("keyboard")), {}},
                     {QStringLiteral("gesture"), tr_(QStringLiteral("actionAssignmentContentTagAddTouch")),
                      entryIcon(QStringLiteral("mouse")), {}},
                     {QStringLiteral("media"), tr_(QStringLiteral("actionAssignmentContentTagAddMedia")),
                      entryIcon(QStringLiteral("settings_remote")), {}}});
    // Any choice other than keyboard or gesture opens the media dialog.
    connect(add, &MenuIconButton::chosen, this, [self, action = action](const QString& kind) {
      QTimer::singleShot(menuDelayMs, self, [self, action, kind] {
        if (!self) return;
        if (kind == QLatin1String("keyboard")) spawn(self->showAddKeyboard(action));
        else if (kind == QLatin1String("gesture")) spawn(self->showAddGesture(action));
        else spawn(self->showAddMedia(action));
      });
    });
    wrap->addView(add);
    SettingsRow::Options options;
    options.insets = QMargins(0, rowSpace, 0, rowSpace);
    auto* row = new SettingsRow(Edits::actionTitle(action), wrap, options, _column);
    row->setObjectName(QStringLiteral("actionAssignmentRow-") + enumName(action));
    _rowsLayout->addWidget(row);
    _rows.append({action, row});
    _wraps << wrap;
  }
  // A trailing stretch keeps the rows at the top when they are shorter than the view.
  _rowsLayout->addStretch(1);
  _fitChips();
  // Only a rebuild caused by an edit to one action passes that action, so that its add button gets
  // the focus.
  if (edited) _keepKeyboardOn(*edited);
}

void ActionAssignmentContent::_keepKeyboardOn(PrompterActions action) {
  // The old row's button had the keys and went with the rebuild; its row's new one takes them once
  // the new rows are shown and placed, and is scrolled into view.
  QTimer::singleShot(0, this, [this, action] {
    MenuIconButton* add = addButton(action);
    // By then the button may be missing or hidden. The column's layout is activated first so that
    // the scroll sees the button's final place.
    if (!add || !add->isVisible()) return;
    _column->layout()->activate();
    _scroll->ensureWidgetVisible(add, 8, 24);
    add->setFocus(Qt::TabFocusReason);
  });
}

void ActionAssignmentContent::_fitChips() {
  // Uses the viewport's width once it has one, otherwise this widget's width, less the scroll bar
  // room.
  const int inner = (_scroll->viewport()->width() > 0 ? _scroll->viewport()->width() : width()) - scrollBarRoom;
  const int box = 2 * SettingsRow::boxPadding;
  // Room beside the title while there is some, otherwise the whole line under it.
  const int line = inner - labelRoom - box >= narrowRows - labelRoom ? inner - labelRoom - box : inner - box;
  for (ChipWrap* wrap : _wraps) {
    // Each wrap and every chip in it get the same line width, so a chip never grows wider than its
    // line.
    wrap->setLineWidth(line);
    for (QWidget* view : wrap->views())
      if (auto* chip = qobject_cast<ActionAssignmentChip*>(view)) chip->setMaximumChipWidth(line);
  }
}

QList<SettingsRow*> ActionAssignmentContent::rows() const {
  QList<SettingsRow*> out;
  // The rows come in build order, which is the order of _edited.
  for (const auto& [action, row] : _rows) out << row;
  return out;
}

SettingsRow* ActionAssignmentContent::row(PrompterActions action) const {
  for (const auto& [a, row] : _rows)
    if (a == action) return row;
  return nullptr;
}

QList<ActionAssignmentChip*> ActionAssignmentContent::chips(PrompterActions action) const {
  QList<ActionAssignmentChip*> out;
  if (SettingsRow* r = row(action))
    if (auto* wrap = qobject_cast<ChipWrap*>(r->value()))
      for (QWidget* view : wrap->views())
        if (auto* chip = qobject_cast<ActionAssignmentChip*>(view)) out << chip;
  return out;
}

MenuIconButton* ActionAssignmentContent::addButton(PrompterActions action) const {
  SettingsRow* r = row(action);
  auto* wrap = r ? qobject_cast<ChipWrap*>(r->value()) : nullptr;
  // The add button is the wrap's last view; with no row, no wrap or an empty wrap the result is
  // null.
  return wrap && !wrap->views().isEmpty() ? qobject_cast<MenuIconButton*>(wrap->views().last()) : nullptr;
}

int ActionAssignmentContent::heightForWidth(int width) const {
  // The total is the top margin, the header's height at this width, the header spacing and the
  // rows' height. The rows' height comes from heightForWidth when the layout supports it,
  // otherwise from the column's hint.
  const int rowsHeight = _column->layout()->hasHeightForWidth() ? _column->layout()->heightForWidth(width)
                                                                 : _column->sizeHint().height();
  return _layout->contentsMargins().top() + _header->heightForWidth(width) + headerSpace + rowsHeight;
}

void ActionAssignmentContent::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // A new width changes the line the chips may take, so they are fitted again.
  _fitChips();
}

void ActionAssignmentContent::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The window is watched from the first show onward, and the filter moves over if the sheet is
  // shown in another window.
  if (window() != _watchedWindow) {
    if (_watchedWindow) _watchedWindow->removeEventFilter(this);
    _watchedWindow = window();
    _watchedWindow->installEventFilter(this);
  }
  // The window may have changed width while the sheet was hidden.
  if (_windowIsWide() != _builtWide) {
    _builtWide = _windowIsWide();
    _buildHeader();
  }
  _fitChips();
}

void ActionAssignmentContent::keyPressEvent(QKeyEvent* event) {
  // Escape leaves as Close does: at once, or after the question when something changed.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    event->accept();
    // close is started, not awaited; the key counts as handled whether or not the sheet then
    // closes.
    spawn(close());
    return;
  }
  QWidget::keyPressEvent(event);
}

bool ActionAssignmentContent::eventFilter(QObject* watched, QEvent* event) {
  // Unsaved edits are not dropped by closing the window either: Close's question comes first, and
  // the window closes (asking its own questions) once it is answered yes.
  if (watched == _watchedWindow && event->type() == QEvent::Close && _changed && !_windowMayClose &&
      _watchedWindow->isVisible()) {
    // _windowMayClose lets the second close through after a yes; without it, this filter would ask
    // again.
    event->ignore();
    spawn(_closeWindowAfterAsking());
    return true;
  }
  // The header's buttons follow the window's width, not the sheet's (which stops growing).
  if (watched == _watchedWindow && event->type() == QEvent::Resize && _windowIsWide() != _builtWide) {
    _builtWide = _windowIsWide();
    _buildHeader();
  }
  return QWidget::eventFilter(watched, event);
}

// --- header operations

QCoro::Task<> ActionAssignmentContent::handleReset() {
  QPointer<ActionAssignmentContent> self(this);
  const QString question = tr_(QStringLiteral("actionAssignmentContentResetConfirm"));
  const auto agreed = co_await ask(question);
  // An empty answer means the question was dismissed; only a yes goes on, and only if the sheet
  // outlived the question.
  if (!self || !agreed.value_or(false)) co_return;
  // The defaults replace the whole edited copy; nothing is written to the settings until Save.
  Edits::transferValues(AppSettings::defaultActionAssignments(), _edited);
  _markChanged();
  _buildRows();
}

QCoro::Task<> ActionAssignmentContent::handleImport() {
  QPointer<ActionAssignmentContent> self(this);
  const QString question = tr_(QStringLiteral("actionAssignmentImportConfirm"));
  const auto agreed = co_await ask(question);
  if (!self || !agreed.value_or(false)) co_return;
  const QString title = tr_(QStringLiteral("actionAssignmentImportDialogOpenTitle"));
  // Named locals: g++ 12 mishandles literal temporaries inside a co_await expression.
  const QStringList extensions{QStringLiteral("json")};
  // An empty location means the picker was cancelled.
  const std::optional<QString> location = co_await FileHelper::openFilePicker(extensions, title);
  if (!self || !location) co_return;
  // The file comes from anywhere: what cannot be read leaves the assignments as they are.
  ActionAssignments imported;
  QStringList dropped;
  try {
    // Any exception from opening or reading ends in the error snackbar, and _edited is left
    // untouched.
    const FileContent content = co_await FileHelper::openFile(*location, false, Edits::maxFileBytes);
    imported = Edits::readFile(*content.text, &dropped);
  } catch (...) {
    const QString reason = currentExceptionText();
    logError(QStringLiteral("Action assignment import of ") + *location + QStringLiteral(" failed: ") + reason);
    const QString name = FileHelper::getFilePathAndName(*location).second;
    // A file too large to be one is told as such, not as one that does not read.
    const bool tooLarge = QFileInfo(*location).size() > Edits::maxFileBytes;
    // The limit is shown in KiB as maxFileBytes / 1024; for example, a limit of 65536 bytes shows
    // as 64.
    MiscHelper::showSnackbar(tooLarge ? tr_(QStringLiteral("actionAssignmentImportErrorTooLarge"),
                                            {name, QString::number(Edits::maxFileBytes / 1024)})
                                      : tr_(QStringLiteral("actionAssignmentImportErrorInvalidFile"), {name}),
                             MiscHelperSnackbarTypes::error);
    co_return;
  }
  // The sheet may have gone while the file was being read.
  if (!self) co_return;
  for (const QString& line : dropped)
    warn(QStringLiteral("Action assignment import of ") + *location + QStringLiteral(" left out ") + line);
  // The imported assignments replace the whole edited copy, minus the entries that readFile left
  // out and that were logged above.
  Edits::transferValues(imported, _edited);
  _markChanged();
  _buildRows();
}

QCoro::Task<> ActionAssignmentContent::handleExport() {
  QPointer<ActionAssignmentContent> self(this);
  const QString title = tr_(QStringLiteral("actionAssignmentExportDialogSaveTitle"));
  const QString helper = tr_(QStringLiteral("actionAssignmentExportDialogSaveLocationHelperText"));
  const QString nameLabel = tr_(QStringLiteral("actionAssignmentExportDialogFileName"));
  const QString extension = QStringLiteral("json");
  const QString proposedName = QStringLiteral("action-assignment");
  const QStringList allowed{extension};
  const std::optional<QString> noStart;
  const auto location = co_await FileHelper::saveFilePicker(extension, proposedName, allowed, title, noStart, helper, nameLabel);
  if (!self || !location) co_return;
  // What the sheet shows, unsaved changes included.
  const QString text = Edits::fileText(_edited);
  co_await FileHelper::saveFile(*location, text);
}

QCoro::Task<> ActionAssignmentContent::save() {
  // Save does nothing while another save is running, or when nothing has changed.
  if (!_changed || _saving) co_return;
  QPointer<ActionAssignmentContent> self(this);
  GlobalController* global = _global;
  ActionAssignments before;
  // The current settings are kept in before, so a failed write can be undone.
  Edits::transferValues(global->appSettings.actionAssignments, before);
  Edits::transferValues(_edited, global->appSettings.actionAssignments);
  // The handle is copied before the await, so the right dialog is closed even if the sheet is
  // destroyed in the meantime.
  const PromptHandle handle = _handle;
  _saving = true;
  const bool saved = co_await global->saveAppSettingsNow();
  // _saving is reset only if the sheet still exists.
  if (self) _saving = false;
  if (!saved) {
    // The error is shown; the settings go back to what is on disk, and the sheet stays with its
    // edits for another try.
    Edits::transferValues(before, global->appSettings.actionAssignments);
    co_await global->persistAppSettings();
    co_return;
  }
  // On success the sheet's dialog closes. The snackbar follows after savedSnackbarDelayMs, on a
  // timer tied to the global controller rather than to the sheet that the close may destroy.
  MiscHelper::closeDialog(handle);
  QTimer::singleShot(savedSnackbarDelayMs, global, [] {
    MiscHelper::showSnackbar(tr_(QStringLiteral("actionAssignmentContentInfoSaved")), MiscHelperSnackbarTypes::info);
  });
}

QCoro::Task<> ActionAssignmentContent::close() {
  QPointer<ActionAssignmentContent> self(this);
  // Copied before the question, so the right dialog closes after the await.
  const PromptHandle handle = _handle;
  if (_changed) {
    const QString question = tr_(QStringLiteral("actionAssignmentContentConfirmNotSaved"));
    const auto agreed = co_await ask(question);
    if (!self || !agreed.value_or(false)) co_return;
  }
  MiscHelper::closeDialog(handle);
}

QCoro::Task<> ActionAssignmentContent::_closeWindowAfterAsking() {
  QPointer<ActionAssignmentContent> self(this);
  const QPointer<QWidget> window(_watchedWindow);
  const QString question = tr_(QStringLiteral("actionAssignmentContentConfirmNotSaved"));
  const auto agreed = co_await ask(question);
  // Also stops if the window went away during the question.
  if (!self || !agreed.value_or(false) || !window) co_return;
  _windowMayClose = true;
  MiscHelper::closeDialog(_handle);
  // On the next turn: a close asked from inside the first one's answer would be refused.
  QTimer::singleShot(0, window, [window] {
    if (window) window->close();
  });
}

// Both are taken by value, since a rebuild may delete the chip and its row while the question is
// open.
QCoro::Task<> ActionAssignmentContent::removeChip(PrompterActions action, CommandPtr command) {
  QPointer<ActionAssignmentContent> self(this);
  const QString question = tr_(QStringLiteral("actionAssignmentContentChipConfirmRemove"),
                               {Edits::chipLabel(*command), Edits::actionTitle(action)});
  const auto agreed = co_await ask(question);
  if (!self || !agreed.value_or(false)) co_return;
  // Removes the matching input from the action's list; the rebuild then focuses that action's add
  // button, as the chip is gone.
  Edits::removeLike(_edited, action, *command);
  _markChanged();
  _buildRows(action);
}

// --- add dialogs

PopupMenuButton* ActionAssignmentContent::_selectionBox(QList<std::pair<QString, QString>> entries, const QString& current,
                                                        QWidget* parent) {
  auto* frame = new QFrame(parent);
  frame->setObjectName(QStringLiteral("actionAssignmentSelectionFrame"));
  QColor border = AppThemes::currentTheme().onSurface;
  border.setAlphaF(0.24f);
  frame->setStyleSheet(QStringLiteral("#actionAssignmentSelectionFrame { border: 1px solid %1; border-radius: 8px; }")
                           .arg(border.name(QColor::HexArgb)));
  auto* layout = new QHBoxLayout(frame);
  layout->setContentsMargins(4, 2, 4, 2);
  auto* box = new PopupMenuButton(frame);
  box->setObjectName(QStringLiteral("actionAssignmentSelection"));
  QList<PopupMenuButton::Entry> list;
  for (const auto& [value, label] : entries) list.append({value, label, {}, {}});
  box->setEntries(list, current);
  // Choosing an entry sets the list again with that value as current, so the box shows the choice
  // and currentValue returns it.
  connect(box, &PopupMenuButton::chosen, box, [box](const QString& value) { box->setEntries(box->entries(), value); });
  layout->addWidget(box, 1);
  // _selection points only at the latest box; each add dialog replaces it.
  _selection = box;
  return box;
}

QCoro::Task<> ActionAssignmentContent::showAddKeyboard(PrompterActions action) {
  QPointer<ActionAssignmentContent> self(this);
  bool soft = false;
  // On native mobile the user first chooses whether to use the soft keyboard; dismissing that
  // choice cancels the add.
  if (PlatformHelper::isNativeMobile()) {
    const std::optional<bool> answer = co_await KeyboardShortcutField::shouldUseSoftKeyboard();
    if (!self || !answer) co_return;
    soft = *answer;
  }
  // Shared between the field's callback and onOk, so both see the same captured shortcut.
  auto captured = std::make_shared<std::optional<KeyboardInputCommand>>();
  KeyboardShortcutFieldOptions options;
  options.fieldLabel = tr_(QStringLiteral("actionAssignmentContentTagAddKeyboardLabel"));
  options.helperText = tr_(PlatformHelper::isNativeMobile() ? QStringLiteral("actionAssignmentContentTagAddKeyboardHelperMobile")
                                                            : QStringLiteral("actionAssignmentContentTagAddKeyboardHelper"));
  options.useSoftKeyboard = soft;
  options.allowPrompterKeys = true;
  options.onShortcutChanged = [captured](std::optional<KeyboardInputCommand> shortcut) { *captured = std::move(shortcut); };
  auto* field = new KeyboardShortcutField(std::move(options));
  field->setObjectName(QStringLiteral("actionAssignmentShortcutField"));
  field->setMinimumWidth(320);
  // The focus is set one turn later, once the field is in the dialog.
  QTimer::singleShot(0, field, [field] { field->lineEdit()->setFocus(Qt::PopupFocusReason); });
  const QString title = tr_(QStringLiteral("actionAssignmentContentTagAddKeyboardFor"), {Edits::actionTitle(action)});
  const MiscHelper::Action onOk = [captured](PromptContext& prompt) {
    // Nothing captured yet: the dialog stays for another try.
    if (!*captured) spawn(MiscHelper::showInfoDialog(tr_(QStringLiteral("actionAssignmentContentTagAddKeyboardErrorEmpty"))));
    else prompt.close(QVariant(true));
  };
  const PromptResult result = co_await addDialog(field, title, onOk);
  // A dialog closed without OK gives an empty result, and nothing is added.
  if (!self || !result || !*captured) co_return;
  // Only an actual addition marks the sheet changed and rebuilds the rows.
  if (Edits::addKeyboard(_edited, action, **captured)) {
    _markChanged();
    _buildRows(action);
  }
}

QCoro::Task<> ActionAssignmentContent::showAddGesture(PrompterActions action) {
  QPointer<ActionAssignmentContent> self(this);
  auto* content = new QWidget;
  content->setMinimumWidth(dialogContentWidth);
  auto* layout = new QVBoxLayout(content);
  layout->setContentsMargins(0, 0, 0, 0);
  PopupMenuButton* box = _selectionBox(titledEntries(AppSettings::gestureInputTitles()),
                                       enumName(InputGestureTypes::tap), content);
  layout->addWidget(box->parentWidget());
  const QString title = tr_(QStringLiteral("actionAssignmentContentTagAddTouchFor"), {Edits::actionTitle(action)});
  const MiscHelper::Action onOk = [box](PromptContext& prompt) { prompt.close(QVariant(box->currentValue())); };
  const PromptResult result = co_await addDialog(content, title, onOk);
  if (!self || !result) co_return;
  // The result carries the chosen enum name, which is turned back into the gesture type.
  if (Edits::addGesture(_edited, action, enumFromName<InputGestureTypes>(result->toString()))) {
    _markChanged();
    _buildRows(action);
  }
}

QCoro::Task<> ActionAssignmentContent::showAddMedia(PrompterActions action) {
  QPointer<ActionAssignmentContent> self(this);
  QPointer<MediaEventService> service = ServiceRegistry::instance().tryFind<MediaEventService>();
  // With no media service registered, or none available, the menu choice does nothing.
  if (!service) co_return;
  const bool available = co_await service->isAvailable();
  if (!available || !self || !service) co_return;

  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("actionAssignmentMediaDialog"));
  content->setMinimumWidth(dialogContentWidth);
  auto* layout = new QVBoxLayout(content);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(12);
  const auto entries = titledEntries(AppSettings::mediaInputTitles());
  PopupMenuButton* box = _selectionBox(entries, enumName(MediaEventTypes::eventPlayPause), content);
  layout->addWidget(box->parentWidget());
  auto* helper = new QLabel(tr_(QStringLiteral(" actionAssignmentContentTagAddMediaHelperText")), content);
  helper->setObjectName(QStringLiteral("actionAssignmentMediaHelper"));
  helper->setWordWrap(true);
  helper->setFixedWidth(mediaHelperWidth);
  QFont small = helper->font();
  small.setPixelSize(14);
  helper->setFont(small);
  QPalette grey = helper->palette();
  grey.setColor(QPalette::WindowText, Qt::gray);
  helper->setPalette(grey);
  // The dialog sizes itself from its content's hint, which a wrapped label does not give by itself.
  helper->setFixedHeight(helper->heightForWidth(mediaHelperWidth));
  layout->addWidget(helper, 0, Qt::AlignHCenter);

  // The dialog's content owns the listening: once it is gone, no key reaches it.
  const QPointer<QWidget> owner(content);
  const QPointer<PopupMenuButton> shown(box);
  // Named, for the same reason as addDialog.
  const MediaEventService::Callback onEvent = [shown](MediaEventTypes event) {
    if (shown) shown->setEntries(shown->entries(), enumName(event));
  };
  // The content is passed as the listener; each media key that arrives selects its entry in the
  // box while the box exists.
  co_await service->startListening(content, onEvent);
  // If the sheet or the service went away during the await, the dialog is never shown, so its
  // content is deleted here.
  if (!self || !service) {
    delete owner.data();
    co_return;
  }
  const QString title = tr_(QStringLiteral("actionAssignmentContentTagAddMediaFor"), {Edits::actionTitle(action)});
  const MiscHelper::Action onOk = [box](PromptContext& prompt) { prompt.close(QVariant(box->currentValue())); };
  const PromptResult result = co_await addDialog(content, title, onOk);
  // Closed by any way: the keys are let go.
  if (service && owner && service->listener() == owner) co_await service->stopListening();
  if (!self || !result) co_return;
  // As with the other kinds, the sheet changes only when addMedia reports an addition.
  if (Edits::addMedia(_edited, action, enumFromName<MediaEventTypes>(result->toString()))) {
    _markChanged();
    _buildRows(action);
  }
}
