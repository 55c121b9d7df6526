// The action-assignment sheet in a real window, used as a person would: clicks on its buttons,
// chips and menus, the real prompts, the real shortcut field, real files in a temporary folder, Qt's
// own file dialog for one export and import, and the media keys of a scripted host end of the channel.
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>
#include "core/async.h"
#include "core/key_value_store.h"
#include "core/method_channel.h"
#include "core/service_registry.h"
#include "core/utils/app_fonts.h"
#include "core/utils/fake_file_picker.h"
#include "core/utils/misc_helper.h"
#include "core/utils/qt_file_picker.h"
#include "core/utils/theme_applier.h"
#include "core/values/app_themes.h"
#include "core/widget_prompts.h"
#include "core/widgets/bottom_sheet.h"
#include "core/widgets/prompt_dialog.h"
#include "core/widgets/snackbar.h"
#include "core/window_manager.h"
#include "globals/controllers/app_logger.h"
#include "globals/controllers/app_profile.h"
#include "globals/controllers/global_controller.h"
#include "globals/widgets/keyboard_shortcut_field.h"
#include "globals/widgets/popup_menu_button.h"
#include "globals/widgets/settings_row.h"
#include "modules/settings/models/action_assignment_edits.h"
#include "modules/settings/widgets/action_assignment_chip.h"
#include "modules/settings/widgets/action_assignment_content.h"
#include "modules/settings/widgets/menu_icon_button.h"
#include "services/media_event_service.h"
#include "support/real_file_dialog.h"
#include "support/test_support.h"
#include "translations/app_translations.h"

using Edits = ActionAssignmentEdits;
using A = PrompterActions;

namespace {
const char* onlyCloseFile =
    R"({"close":[{"type":"keyboardInput","logicalKeyId":4294967323,"control":false,"shift":false,"alt":false}]})";
}

// One window, store, prompt stack and set of services are built once in initTestCase and shared by
// every test function. init resets the assignments before each test, and cleanup closes whatever a
// test left open.
class TstActionAssignmentContent : public QObject {
  Q_OBJECT

  QTemporaryDir _dir;
  // The settings store lives in the temporary folder. _storedAssignments reads from it, and the
  // save-failure test makes that folder read-only.
  std::unique_ptr<KeyValueStore> _store;
  // This is the top-level window every prompt is drawn in. It is owned through a raw pointer and
  // deleted in cleanupTestCase.
  QWidget* _window = nullptr;
  std::unique_ptr<WidgetPrompts> _prompts;
  // The registry owns this controller. Tests write its appSettings directly to choose the
  // assignments the sheet opens on.
  GlobalController* _global = nullptr;
  MediaEventService* _media = nullptr;
  FakeFilePicker _picker;
  // This is the host end of the media event channel. It records the calls the service makes into
  // _hostCalls and sends onMediaEvent to stand in for pressed media keys.
  MethodChannel _host{QString::fromLatin1(MediaEventService::channelName), MethodChannel::Side::host};
  QStringList _hostCalls;
  QPointer<ActionAssignmentContent> _sheet;

  // Writes the bytes into the temporary folder and returns the full path, ready to hand to the
  // picker.
  QString _file(const QString& name, const QByteArray& bytes) {
    const QString path = _dir.filePath(name);
    TestSupport::writeFile(path, bytes);
    return path;
  }
  // Returns the whole log as text. The logger writes to this file, as set up in initTestCase.
  QString _log() const { return QString::fromUtf8(TestSupport::readFile(_dir.filePath(QStringLiteral("test.log")))); }
  // The store's appSettings value is a string holding JSON, so it is parsed from text before
  // actionAssignments is taken out. That part is dumped again in compact form so it can be
  // compared with file text.
  QString _storedAssignments() const {
    const Json settings = parseJson(fromStd(_store->read(QStringLiteral("appSettings"))->get<std::string>()));
    return dumpJson(settings["actionAssignments"]);
  }

  // Opens the sheet as the settings screen does and waits until it is on screen.
  ActionAssignmentContent* _open() {
    auto* content = new ActionAssignmentContent;
    _sheet = content;
    // The coroutine is started with spawn and not awaited, so the test goes on while the sheet is
    // open. The coroutine itself only finishes when the sheet closes.
    spawn([](ActionAssignmentContent* c) -> QCoro::Task<> {
      co_await MiscHelper::showBottomSheet(c, false, false, c->handle());
    }(content));
    // Returns nullptr when no bottom sheet becomes the top panel within qWaitFor's default
    // timeout, and callers check for that.
    if (!QTest::qWaitFor([this] { return qobject_cast<BottomSheet*>(_prompts->topPanel()) != nullptr; })) return nullptr;
    QTest::qWait(350);  // the sheet has slid in
    return content;
  }
  // Gives the top prompt only when it is a dialog, and null while the sheet itself is on top.
  PromptDialog* _dialog() const { return qobject_cast<PromptDialog*>(_prompts->topPanel()); }
  // Waits until a dialog is on top and the window is exposed, so that clicks and keys reach it.
  bool _waitDialog() {
    return QTest::qWaitFor([this] { return _dialog() != nullptr; }) && QTest::qWaitForWindowExposed(_window);
  }
  // Clicks the dialog button whose text matches. Because this is a void helper, a failed QVERIFY2
  // or QFAIL leaves only this function, and the calling test keeps going.
  void _press(const QString& label) {
    QVERIFY2(_waitDialog(), qPrintable("no dialog for " + label));
    for (QPushButton* button : _dialog()->buttons())
      if (button->text() == label) return QTest::mouseClick(button, Qt::LeftButton);
    QFAIL(qPrintable("no button " + label));
  }
  // Joins the texts of all labels in the top dialog with '|', or gives an empty string when there
  // is no dialog. Tests search this with contains.
  QString _dialogText() const {
    QStringList texts;
    if (PromptDialog* d = _dialog())
      for (QLabel* label : d->findChildren<QLabel*>()) texts << label->text();
    return texts.join(u'|');
  }
  // Looks the header button up by name. In a narrow window reset, import and export have no
  // button, and the QVERIFY2 reports which name was missing.
  void _click(const QString& button) {
    QAbstractButton* b = _sheet->headerButton(button);
    QVERIFY2(b, qPrintable(button));
    QTest::mouseClick(b, Qt::LeftButton);
  }
  // Chooses an entry of an open menu as a person would.
  bool _chooseIn(QMenu* menu, const QString& value) {
    // Fails when the menu is absent or never shown. Entries are matched by data() rather than
    // text, so the same value works in any language.
    if (!menu || !QTest::qWaitForWindowExposed(menu)) return false;
    for (QAction* action : menu->actions())
      if (action->data().toString() == value) {
        // The click lands at the centre of the entry's geometry inside the menu, as a mouse would.
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
        return true;
      }
    return false;
  }
  // The add menu of an action, then one of its entries; the dialog opens once the menu has gone.
  void _add(A action, const QString& kind) {
    MenuIconButton* add = _sheet->addButton(action);
    QVERIFY(add);
    QTest::mouseClick(add, Qt::LeftButton);
    QVERIFY(_chooseIn(add->menu(), kind));
    // For media the caller does its own waiting: it first waits for the listener to be set, then
    // for the dialog.
    if (kind != QLatin1String("media")) QVERIFY(_waitDialog());
  }
  // The labels of the chips the sheet shows for one action, in display order.
  QStringList _chipLabels(A action) const {
    QStringList out;
    for (ActionAssignmentChip* chip : _sheet->chips(action)) out << chip->label();
    return out;
  }
  // Gives text such as "Info|message" or "Error|message" for the current snackbar, or an empty
  // string when none is shown.
  QString _snackbarText() const {
    Snackbar* bar = _prompts->currentSnackbar();
    if (!bar) return {};
    QStringList texts;
    for (QLabel* label : bar->findChildren<QLabel*>())
      if (!label->text().isEmpty()) texts << label->text();  // the icon has no text
    return texts.join(u'|');
  }
  // Dismisses one snackbar at a time and waits until it is no longer current, so the loop then
  // sees the next one, if any.
  void _clearSnackbars() {
    while (Snackbar* bar = _prompts->currentSnackbar()) {
      bar->dismiss();
      QTRY_VERIFY(_prompts->currentSnackbar() != bar);
    }
  }
  // A short wait lets the window paint before it is grabbed into the artifact file.
  void _save(const QString& name) {
    QTest::qWait(100);
    QVERIFY(_window->grab().save(TestSupport::artifactPath(name)));
  }
  // A key pressed where the focus is, as a keyboard alone would.
  // The focus is in the topmost prompt first, where a keyboard user finds it.
  void _key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // Keys only reach the focused widget while the window is active, so the window is activated
    // again if another window took that.
    if (!_window->isActiveWindow()) {
      _window->activateWindow();
      QVERIFY(QTest::qWaitForWindowActive(_window));
    }
    QWidget* panel = _prompts->topPanel();
    QVERIFY(panel);
    // Waits until focus is inside the top panel, so the key cannot go to a widget hidden behind a
    // prompt.
    QTRY_VERIFY(QApplication::focusWidget() && panel->isAncestorOf(QApplication::focusWidget()));
    QTest::keyClick(QApplication::focusWidget(), key, modifiers);
  }
  // Closes prompts from the top down until none are open. The media test uses this as its "closed
  // from outside" way out.
  void _closeAll() {
    while (_prompts->openCount() > 0) _prompts->closeTop();
    QTest::qWait(20);
  }

 private Q_SLOTS:
  void initTestCase() {
    // Test mode points the standard paths at throwaway locations. The documents folder is created
    // there so that file dialogs have somewhere to start.
    QStandardPaths::setTestModeEnabled(true);
    QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    TestSupport::loadTranslations();
    AppFonts::registerAll();
    GlobalController::resetStaticForTesting();
    GlobalController::setAppProfile(std::make_unique<AppProfile>(AppProfile::build({}, {})));
    // The log goes to test.log in the temporary folder, which _log reads back.
    GlobalController::setLoggerOutput(std::make_unique<LoggerOutput>(_dir.filePath(QStringLiteral("test.log"))));
    GlobalController::loggerOutput()->initialize();
    GlobalController::setAppLogger(std::make_unique<AppLogger>(LoggerFilter{}, LoggerPrinter{}, GlobalController::loggerOutput()));
    // The settings store is loaded from the temporary folder and installed as the settings store
    // before the controller is created.
    _store = std::make_unique<KeyValueStore>(_dir.path(), QStringLiteral(".kestrivane.db"));
    _store->load();
    GlobalController::setSettingsStore(_store.get());
    // The registry keeps ownership, and only raw pointers are held here.
    _global = ServiceRegistry::instance().put(std::make_unique<GlobalController>());
    _media = ServiceRegistry::instance().put(std::make_unique<MediaEventService>(GlobalController::appLogger()));
    // Every method the service calls is recorded. Only isPermissionGranted gets an answer, true,
    // so that listening can start.
    _host.setMethodCallHandler([this](const QString& method, const QVariant&) -> QVariant {
      _hostCalls << method;
      if (method == QLatin1String("isPermissionGranted")) return true;
      return {};
    });
    ThemeApplier::apply(AppThemes::getThemeData());

    _window = new QWidget;
    _window->resize(1000, 760);
    _window->show();
    QVERIFY(QTest::qWaitForWindowExposed(_window));
    WindowManager::instance().attach(_window);
    _prompts = std::make_unique<WidgetPrompts>(_window);
    // The prompt stack and the file picker are installed as global instances, which is where the
    // sheet's code finds them.
    Prompts::setInstance(_prompts.get());
    FilePicker::setInstance(&_picker);
  }

  // Globals are cleared before the objects they point to are destroyed, and the window is detached
  // before it is deleted.
  void cleanupTestCase() {
    FilePicker::setInstance(nullptr);
    _host.setMethodCallHandler({});
    Prompts::setInstance(nullptr);
    _prompts.reset();
    WindowManager::instance().attach(nullptr);
    delete _window;
    ServiceRegistry::instance().clear();
    GlobalController::resetStaticForTesting();
  }

  void init() {
    // Each test starts from the default assignments in a wide window, so edits from an earlier
    // test are never carried over.
    _global->appSettings.actionAssignments = AppSettings::defaultActionAssignments();
    _window->resize(1000, 760);
    QTest::qWait(20);
  }

  void cleanup() {
    // Prompts and snackbars left by a failed test are closed. The default theme is restored after
    // the pictures test changed it.
    _closeAll();
    _clearSnackbars();
    ThemeApplier::apply(AppThemes::getThemeData());
  }

  void opensOnTheTwelveActionsWithTheirInputs() {
    ActionAssignmentContent* sheet = _open();
    QVERIFY(sheet);
    QStringList titles;
    for (SettingsRow* row : sheet->rows()) titles << row->label();
    // Rows follow the actions' order, twelve in all, and use the translated titles.
    QCOMPARE(titles, QStringList({"Stop Prompter", "Pause", "Scroll Up", "Scroll Down", "Skip Up", "Skip Down", "Top Script",
                                  "Bottom Script", "Prev Bookmark", "Next Bookmark", "Prev Script", "Next Script"}));
    QCOMPARE(_chipLabels(A::scrollUp), QStringList({"Arrow Up", "Touch Drag Up", "Scroll Wheel Up", "Volume Up"}));
    QCOMPARE(_chipLabels(A::skipUp), QStringList({"Shift-Arrow Up", "Next"}));
    // Wide window: all five buttons, Save only once something changed.
    for (const QString& name : {"reset", "import", "export", "save", "close"}) QVERIFY2(sheet->headerButton(name), qPrintable(name));
    // The menu button only exists in a narrow window.
    QVERIFY(!sheet->headerButton("menu"));
    QVERIFY(!sheet->headerButton("save")->isEnabled());
    QCOMPARE(sheet->headerButton("reset")->toolTip(), QStringLiteral("Reset to default values"));

    // A tap beside the sheet does not close it; Close does at once while nothing changed.
    QTest::mouseClick(_window, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::qWait(50);
    QVERIFY(_sheet);
    QCOMPARE(_prompts->openCount(), 1);
    _click("close");
    QTRY_COMPARE(_prompts->openCount(), 0);
  }

  // Escape is the sheet's Close: at once without changes, after Close's question with them.
  void escapeClosesTheSheetAsCloseDoes() {
    // Without changes, one Escape closes the sheet straight away.
    _open();
    _key(Qt::Key_Escape);
    QTRY_COMPARE(_prompts->openCount(), 0);

    _open();
    // Importing the one-action file gives the sheet a change, so that Close has to ask first.
    _picker.answer(_file(QStringLiteral("close.json"), onlyCloseFile));
    _click("import");
    _press("OK");
    QTRY_VERIFY(_sheet->changed());
    // Focus is put inside the sheet so that _key sends Escape to it.
    _sheet->headerButton("close")->setFocus(Qt::TabFocusReason);
    _key(Qt::Key_Escape);
    QTRY_VERIFY(_dialogText().contains("Your changes will not be saved"));
    _key(Qt::Key_Escape);  // the question's own way out: the sheet stays
    QTRY_COMPARE(_prompts->openCount(), 1);
    QVERIFY(_sheet);
    _sheet->headerButton("close")->setFocus(Qt::TabFocusReason);
    _key(Qt::Key_Escape);
    QTRY_VERIFY(_dialogText().contains("Your changes will not be saved"));
    // Return confirms the question. The sheet closes without saving, and the still twelve-action
    // settings show the import was dropped.
    _key(Qt::Key_Return);
    QTRY_COMPARE(_prompts->openCount(), 0);
    QCOMPARE(_global->appSettings.actionAssignments.size(), 12);
  }

  // Closing the window with unsaved edits asks Close's question: no keeps both, yes closes both.
  void closingTheWindowWithUnsavedEditsAsksFirst() {
    // The current setting is kept so it can be restored at the end.
    const bool quits = QGuiApplication::quitOnLastWindowClosed();
    QGuiApplication::setQuitOnLastWindowClosed(false);  // the test's window comes back
    _open();
    _picker.answer(_file(QStringLiteral("close.json"), onlyCloseFile));
    _click("import");
    _press("OK");
    QTRY_VERIFY(_sheet->changed());
    // The close request is answered with the question while the window stays visible.
    _window->close();
    QTRY_VERIFY(_dialogText().contains("Your changes will not be saved"));
    QVERIFY(_window->isVisible());
    _press("Cancel");
    QTRY_COMPARE(_prompts->openCount(), 1);
    QVERIFY(_window->isVisible());
    _window->close();
    // OK closes both the window and the sheet, and the settings still hold the twelve defaults.
    _press("OK");
    QTRY_VERIFY(!_window->isVisible());
    QTRY_COMPARE(_prompts->openCount(), 0);
    QCOMPARE(_global->appSettings.actionAssignments.size(), 12);
    // The window is shown again for the tests that follow.
    _window->show();
    QVERIFY(QTest::qWaitForWindowExposed(_window));
    QGuiApplication::setQuitOnLastWindowClosed(quits);
  }

  // The add-keyboard dialog with keys alone, sent where the focus is: Escape is recorded while the
  // field waits and closes once a shortcut is in; Tab reaches the buttons; Return confirms.
  void theAddKeyboardDialogIsLeftWithTheKeyboardAlone() {
    _open();
    _add(A::scrollUp, "keyboard");
    // Focus starts in the shortcut field's line edit.
    QTRY_VERIFY(qobject_cast<QLineEdit*>(QApplication::focusWidget()));
    _key(Qt::Key_Escape);
    auto* field = _dialog()->findChild<KeyboardShortcutField*>();
    QCOMPARE(field->text(), QStringLiteral("Escape"));
    // With a shortcut already recorded, Escape now closes the dialog and leaves only the sheet
    // open.
    _key(Qt::Key_Escape);
    QTRY_COMPARE(_prompts->openCount(), 1);

    _add(A::scrollUp, "keyboard");
    QTRY_VERIFY(qobject_cast<QLineEdit*>(QApplication::focusWidget()));
    // Tab from the field lands on Cancel first, and Return on Cancel closes the dialog without any
    // change.
    _key(Qt::Key_Tab);
    QCOMPARE(qobject_cast<QPushButton*>(QApplication::focusWidget())->text(), QStringLiteral("Cancel"));
    _key(Qt::Key_Return);
    QTRY_COMPARE(_prompts->openCount(), 1);
    QVERIFY(!_sheet->changed());

    _add(A::scrollUp, "keyboard");
    QTRY_VERIFY(qobject_cast<QLineEdit*>(QApplication::focusWidget()));
    // Control+K is shown as "Control-K" and appended at the end of Scroll Up's chips.
    _key(Qt::Key_K, Qt::ControlModifier);
    _key(Qt::Key_Return);
    QTRY_COMPARE(_prompts->openCount(), 1);
    QTRY_COMPARE(_chipLabels(A::scrollUp).last(), QStringLiteral("Control-K"));
    QVERIFY(_sheet->changed());
  }

  void keyboardInputIsAddedOnceToAnAction() {
    ActionAssignmentContent* sheet = _open();
    // OK before a key was pressed: the dialog says so and stays.
    _add(A::togglePause, "keyboard");
    QVERIFY(_dialogText().contains("Add Keyboard Input for: Pause"));
    auto* field = _dialog()->findChild<KeyboardShortcutField*>();
    QVERIFY(field);
    // The first OK shows the empty-shortcut message. After the second OK the same dialog, with the
    // same field, is still on top, so the dialog is not rebuilt.
    _press("OK");
    QTRY_VERIFY(_dialogText().contains("Shortcut cannot be empty"));
    _press("OK");
    QTRY_VERIFY(_dialog() && _dialog()->findChild<KeyboardShortcutField*>() == field);

    // A second Space on Pause adds nothing and closes without a word.
    QTest::keyClick(field->lineEdit(), Qt::Key_Space);
    QCOMPARE(field->text(), QStringLiteral("Space"));
    _press("OK");
    QTRY_COMPARE(_prompts->openCount(), 1);
    QCOMPARE(_chipLabels(A::togglePause), QStringList({"Space", "Left Click / Tap", "Play / Pause"}));
    // Refusing a duplicate does not mark the sheet as changed.
    QVERIFY(!sheet->changed());

    // Space on Scroll Up is taken, though Pause has it too.
    _add(A::scrollUp, "keyboard");
    field = _dialog()->findChild<KeyboardShortcutField*>();
    QTest::keyClick(field->lineEdit(), Qt::Key_Space);
    _press("OK");
    QTRY_COMPARE(_prompts->openCount(), 1);
    QTRY_COMPARE(_chipLabels(A::scrollUp).last(), QStringLiteral("Space"));
    QVERIFY(sheet->changed());
    // Save only becomes enabled once there is a change.
    QVERIFY(sheet->headerButton("save")->isEnabled());

    // With changes, Close asks; Cancel keeps the sheet, OK drops the changes.
    _click("close");
    QTRY_VERIFY(_dialogText().contains("Your changes will not be saved"));
    _press("Cancel");
    QTRY_COMPARE(_prompts->openCount(), 1);
    _click("close");
    _press("OK");
    QTRY_COMPARE(_prompts->openCount(), 0);
    // After OK on the question, the global settings still equal the defaults.
    QCOMPARE(Edits::fileText(_global->appSettings.actionAssignments), Edits::fileText(AppSettings::defaultActionAssignments()));
  }

  void gestureInputFromTheMenuOfTheSelectionBox() {
    ActionAssignmentContent* sheet = _open();
    _add(A::close, "gesture");
    // The gesture dialog's selection box starts on the first entry.
    PopupMenuButton* box = sheet->selectionBox();
    QVERIFY(box);
    QCOMPARE(box->shownText(), QStringLiteral("Left Click / Tap"));
    QTest::mouseClick(box, Qt::LeftButton);
    // The entry is chosen by its data value, tertiaryTap, and the box then shows its label.
    QVERIFY(_chooseIn(box->menu(), "tertiaryTap"));
    QTRY_COMPARE(box->shownText(), QStringLiteral("Middle Click"));
    _press("OK");
    QTRY_COMPARE(_prompts->openCount(), 1);
    QTRY_COMPARE(_chipLabels(A::close), QStringList({"Escape", "Middle Click"}));
    // Cancel adds nothing.
    _add(A::close, "gesture");
    _press("Cancel");
    QTRY_COMPARE(_prompts->openCount(), 1);
    QCOMPARE(_chipLabels(A::close).size(), 2);
  }

  // Four ways to close the media dialog, of which only OK adds the selected input.
  void mediaKeysMoveTheSelectionUntilTheDialogCloses_data() {
    QTest::addColumn<QString>("closeBy");
    QTest::addColumn<bool>("added");
    QTest::newRow("OK") << "ok" << true;
    QTest::newRow("Cancel") << "cancel" << false;
    QTest::newRow("Escape") << "escape" << false;
    QTest::newRow("every prompt closed from outside") << "all" << false;
  }
  // For every row, listening starts when the dialog opens, a media key moves the selection, and
  // each way of closing stops listening exactly once.
  void mediaKeysMoveTheSelectionUntilTheDialogCloses() {
    QFETCH(QString, closeBy);
    QFETCH(bool, added);
    ActionAssignmentContent* sheet = _open();
    // Earlier calls are cleared, so the counts below belong to this dialog only.
    _hostCalls.clear();
    _add(A::close, "media");
    QTRY_VERIFY(_media->listener() != nullptr);
    QVERIFY(_waitDialog());
    QVERIFY(_dialogText().contains("Events can be selected manually"));
    PopupMenuButton* box = sheet->selectionBox();
    QCOMPARE(box->shownText(), QStringLiteral("Play / Pause"));
    // A media key sent from the host end updates the box at once, as the immediate QCOMPARE shows.
    _host.invokeMethod(QStringLiteral("onMediaEvent"), QVariantMap{{QStringLiteral("mediaEventType"), QStringLiteral("eventNext")}});
    QCOMPARE(box->shownText(), QStringLiteral("Next"));

    if (closeBy == "ok") _press("OK");
    else if (closeBy == "cancel") _press("Cancel");
    else if (closeBy == "escape") QTest::keyClick(_dialog(), Qt::Key_Escape);
    else _closeAll();
    QTRY_COMPARE(_media->listener(), nullptr);
    QTRY_COMPARE(_hostCalls.count("stopListening"), 1);
    // The first two calls are the permission check and then the start of listening.
    QCOMPARE(_hostCalls.mid(0, 2), QStringList({"isPermissionGranted", "startListening"}));
    // A key that still arrives reaches nothing.
    _host.invokeMethod(QStringLiteral("onMediaEvent"), QVariantMap{{QStringLiteral("mediaEventType"), QStringLiteral("eventPrevious")}});
    // In the "all" row the sheet is closed too, so the QPointer is null and this check is skipped.
    if (_sheet) QCOMPARE(_chipLabels(A::close), added ? QStringList({"Escape", "Next"}) : QStringList({"Escape"}));
  }

  void removingAChipRemovesEveryChipOfTheSameLabel() {
    // The two equal Space inputs are shown as two separate chips.
    _global->appSettings.actionAssignments = Edits::readFile(
        R"({"togglePause":[{"type":"keyboardInput","logicalKeyId":32,"control":false,"shift":false,"alt":false},)"
        R"({"type":"gestureInput","gestureType":"tap"},)"
        R"({"type":"keyboardInput","logicalKeyId":32,"control":false,"shift":false,"alt":false}]})",
        nullptr);
    ActionAssignmentContent* sheet = _open();
    QCOMPARE(_chipLabels(A::togglePause), QStringList({"Space", "Left Click / Tap", "Space"}));
    // Deleting the last chip asks once and then removes both Space inputs.
    QTest::mouseClick(sheet->chips(A::togglePause).last()->deleteButton(), Qt::LeftButton);
    QTRY_VERIFY(_dialogText().contains("Removing Space from Pause, continue?"));
    _press("OK");
    QTRY_COMPARE(_chipLabels(A::togglePause), QStringList({"Left Click / Tap"}));
    QVERIFY(sheet->changed());
  }

  // After an edit the rows are built again: the keyboard stays on the action it edited, which is
  // scrolled into view, whichever way the edit came (each add dialog, a chip's removal), even for
  // the last action in a window short enough to scroll. Driven with the keyboard alone.
  void theKeyboardStaysOnTheActionJustEdited_data() {
    // Twelve rows: each edit kind with each of three actions. The action goes into an int column,
    // and the row name joins the edit with that number.
    QTest::addColumn<QString>("edit");
    QTest::addColumn<int>("action");
    for (const char* edit : {"keyboard", "gesture", "media", "remove"})
      for (A action : {A::previousScript, A::nextScript, A::scrollUp})
        QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(edit).arg(int(action)))) << edit << int(action);
  }
  void theKeyboardStaysOnTheActionJustEdited() {
    QFETCH(QString, edit);
    QFETCH(int, action);
    const A edited = A(action);
    // A short window makes the later actions need scrolling.
    _window->resize(900, 520);
    ActionAssignmentContent* sheet = _open();
    QVERIFY(sheet);
    _window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(_window));
    // The chip count before the edit, so the rebuild can be detected when the count changes.
    const int before = int(_chipLabels(edited).size());
    if (edit == QLatin1String("remove")) {
      QVERIFY(before > 0);
      QAbstractButton* remove = sheet->chips(edited).first()->deleteButton();
      remove->setFocus(Qt::TabFocusReason);
      QTRY_VERIFY(remove->hasFocus());
      // Space on the focused delete button presses it, and OK confirms the removal.
      _key(Qt::Key_Space);
      _press("OK");
    } else {
      MenuIconButton* add = sheet->addButton(edited);
      add->setFocus(Qt::TabFocusReason);
      QTRY_VERIFY(add->hasFocus());
      _key(Qt::Key_Space);
      QVERIFY(add->menu() && QTest::qWaitForWindowExposed(add->menu()));
      const QStringList kinds{QStringLiteral("keyboard"), QStringLiteral("gesture"), QStringLiteral("media")};
      // Presses Down kinds.indexOf(edit)+1 times, so keyboard gets one press and media three, and
      // then Return chooses the entry.
      for (int i = 0; i <= int(kinds.indexOf(edit)); ++i) QTest::keyClick(add->menu(), Qt::Key_Down);
      QTest::keyClick(add->menu(), Qt::Key_Return);
      QVERIFY(_waitDialog());
      if (edit == QLatin1String("keyboard")) {
        QTRY_VERIFY(qobject_cast<QLineEdit*>(QApplication::focusWidget()));
        // Control+Shift+K is held by no default, so it is always added.
        _key(Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
        _key(Qt::Key_Return);
      } else {
        // The selection box holds the first free input; OK takes it.
        _press("OK");
      }
    }
    QTRY_COMPARE(_prompts->openCount(), 1);
    QTRY_VERIFY(int(_chipLabels(edited).size()) != before);
    // The rows were rebuilt, so the add button is looked up again; focus must be on this new
    // widget.
    MenuIconButton* now = sheet->addButton(edited);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(now));
    auto* scroll = sheet->findChild<QScrollArea*>();
    QVERIFY(scroll);
    // The button's rectangle is taken in viewport coordinates and must lie wholly inside the
    // viewport.
    const QRect shown(now->mapTo(scroll->viewport(), QPoint(0, 0)), now->size());
    QVERIFY2(scroll->viewport()->rect().contains(shown),
             qPrintable(QStringLiteral("the button at %1,%2 lies outside the view").arg(shown.x()).arg(shown.y())));
  }

  void importOfOnlyCloseGivesOneRowAndSaveStoresOnlyThat() {
    ActionAssignmentContent* sheet = _open();
    _picker.answer(_file(QStringLiteral("only-close.json"), onlyCloseFile));
    _click("import");
    // Before replacing, the import asks for confirmation with a "will be replaced" question.
    QTRY_VERIFY(_dialogText().contains("will be replaced"));
    _press("OK");
    QTRY_COMPARE(sheet->rows().size(), 1);
    // The picker's recorded request shows the title and extension filter the sheet asked for.
    QCOMPARE(_picker.requests().back().open.title, QStringLiteral("Open Kestrivane Action Assignment"));
    QCOMPARE(_picker.requests().back().open.extensions, QStringList{"json"});
    QCOMPARE(sheet->rows().first()->label(), QStringLiteral("Stop Prompter"));
    // Nothing is saved before Save.
    QCOMPARE(_global->appSettings.actionAssignments.size(), 12);
    _click("save");
    QTRY_COMPARE(_prompts->openCount(), 0);
    QCOMPARE(_global->appSettings.actionAssignments.size(), 1);
    // What is stored is exactly the compact text of the imported file.
    QCOMPARE(_storedAssignments(), QString::fromLatin1(onlyCloseFile));
    // Save closes the sheet and confirms with an Info snackbar.
    QTRY_COMPARE(_snackbarText(), QStringLiteral("Info|Action Assignment changes have been saved"));
  }

  void aFileThatDoesNotDecodeChangesNothing_data() {
    // Each row gives the file bytes, the text expected after "failed: " in the log, and the
    // snackbar message.
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("logged");
    QTest::addColumn<QString>("said");
    const QString unreadable =
        QStringLiteral("The file: bad.json is not an Action Assignment file that can be read; nothing has been changed");
    QTest::newRow("unknown action") << QByteArray(R"({"jumpAround":[]})") << "Unsupported prompterAction: jumpAround"
                                    << unreadable;
    QTest::newRow("unknown command type") << QByteArray(R"({"close":[{"type":"teleport"}]})") << "unsupported CommandType"
                                          << unreadable;
    // The logged text begins with the JSON library's parse error prefix.
    QTest::newRow("not JSON") << QByteArray("close = Escape") << "[json.exception.parse_error.101]" << unreadable;
    QTest::newRow("not an object") << QByteArray("[]") << "An action assignment file holds one JSON object" << unreadable;
    QTest::newRow("not UTF-8") << QByteArray("{\"close\":[\xff]}") << "The file is not UTF-8 text" << unreadable;
    // A good file that has grown beyond any assignment file is not read, and the message says why.
    QTest::newRow("2 MiB") << QByteArray(onlyCloseFile).append(QByteArray(2 * 1024 * 1024, ' '))
                           << "The file is larger than 1048576 bytes"
                           << "The file: bad.json is too large for an Action Assignment file, the limit is 1024 KiB; "
                              "nothing has been changed";
  }
  void aFileThatDoesNotDecodeChangesNothing() {
    QFETCH(QByteArray, content);
    QFETCH(QString, logged);
    QFETCH(QString, said);
    ActionAssignmentContent* sheet = _open();
    _picker.answer(_file(QStringLiteral("bad.json"), content));
    _click("import");
    _press("OK");
    QTRY_VERIFY(!_snackbarText().isEmpty());
    // Each failure gives an Error snackbar, and the log line carries the file's full path.
    QCOMPARE(_snackbarText(), QStringLiteral("Error|") + said);
    QVERIFY(_log().contains("Action assignment import of " + _dir.filePath("bad.json") + " failed: " + logged));
    // The sheet keeps its twelve rows and is not marked as changed.
    QCOMPARE(sheet->rows().size(), 12);
    QVERIFY(!sheet->changed());
    QCOMPARE(Edits::fileText(sheet->actionAssignments()), Edits::fileText(AppSettings::defaultActionAssignments()));
  }

  void actionNamesThatDifferOnlyInCaseGiveOneRow() {
    ActionAssignmentContent* sheet = _open();
    // "close" and "CLOSE" are merged into one row, with the chips in file order.
    _picker.answer(_file(QStringLiteral("cases.json"),
                         R"({"close":[{"type":"keyboardInput","logicalKeyId":4294967323,"control":false,"shift":false,"alt":false}],)"
                         R"("CLOSE":[{"type":"gestureInput","gestureType":"tap"}]})"));
    _click("import");
    _press("OK");
    QTRY_COMPARE(sheet->rows().size(), 1);
    QCOMPARE(_chipLabels(A::close), QStringList({"Escape", "Left Click / Tap"}));
    QTest::mouseClick(sheet->chips(A::close).last()->deleteButton(), Qt::LeftButton);
    _press("OK");
    QTRY_COMPARE(_chipLabels(A::close), QStringList{"Escape"});
    _click("save");
    QTRY_COMPARE(_prompts->openCount(), 0);
    // The save is stored under the lower-case name, identical to the one-action file.
    QCOMPARE(_storedAssignments(), QString::fromLatin1(onlyCloseFile));
    QTRY_COMPARE(_snackbarText(), QStringLiteral("Info|Action Assignment changes have been saved"));
  }

  // What a second spelling of an action repeats of the first is one chip, not two.
  void aSecondSpellingOfAnActionAddsNoRepeatedChips() {
    ActionAssignmentContent* sheet = _open();
    // The Escape input repeated under "Close" is dropped, and only the tap is added.
    _picker.answer(_file(QStringLiteral("repeats.json"),
                         R"({"close":[{"type":"keyboardInput","logicalKeyId":4294967323,"control":false,"shift":false,"alt":false}],)"
                         R"("Close":[{"type":"gestureInput","gestureType":"tap"},)"
                         R"({"type":"keyboardInput","logicalKeyId":4294967323,"control":false,"shift":false,"alt":false}]})"));
    _click("import");
    _press("OK");
    QTRY_COMPARE(sheet->rows().size(), 1);
    QCOMPARE(_chipLabels(A::close), QStringList({"Escape", "Left Click / Tap"}));
  }

  // The documents folder cannot be written: Save says so and the sheet stays with its edits, until
  // a Save that the disk takes.
  void aSaveThatCannotBeWrittenKeepsTheSheetOpenWithItsEdits() {
    ActionAssignmentContent* sheet = _open();
    const QString before = Edits::fileText(_global->appSettings.actionAssignments);
    const QString onlyPause =
        R"({"togglePause":[{"type":"keyboardInput","logicalKeyId":32,"control":false,"shift":false,"alt":false}]})";
    _picker.answer(_file(QStringLiteral("only-pause.json"), onlyPause.toUtf8()));
    _click("import");
    _press("OK");
    QTRY_COMPARE(sheet->rows().size(), 1);
    {
      // Within this block the store's folder is read-only, so Save must fail.
      TestSupport::ReadOnlyFolder readOnly(_dir.path());
      QVERIFY(readOnly.holds());
      _click("save");
      QTRY_VERIFY(!_snackbarText().isEmpty());
      // The error message names the folder that could not be written.
      QCOMPARE(_snackbarText(), "Error|The settings could not be saved in " + _dir.path() +
                                    ": check that the folder can be written to and that the disk is not full");
      QCOMPARE(_prompts->openCount(), 1);
      QVERIFY(_sheet && sheet->changed() && sheet->headerButton("save")->isEnabled());
      QCOMPARE(sheet->rows().size(), 1);
      // A failed save leaves both the in-memory settings and the stored value at their earlier
      // text.
      QCOMPARE(Edits::fileText(_global->appSettings.actionAssignments), before);
      QCOMPARE(_storedAssignments(), before);
      // No flush is left pending that could write later.
      QTRY_VERIFY(!_store->hasPendingFlush());
    }
    _clearSnackbars();
    // With the folder writable again, Save succeeds and closes the sheet.
    _click("save");
    QTRY_COMPARE(_prompts->openCount(), 0);
    QTRY_COMPARE(_snackbarText(), QStringLiteral("Info|Action Assignment changes have been saved"));
    // The main store file is read from disk to prove the bytes reached it. Its appSettings value
    // is a string holding JSON.
    const Json onDisk = parseJson(QString::fromUtf8(TestSupport::readFile(_store->mainPath())));
    QCOMPARE(dumpJson(parseJson(fromStd(onDisk["appSettings"].get<std::string>()))["actionAssignments"]), onlyPause);
  }

  void importLeavesOutWhatTheSheetCannotShowAndLogsIt() {
    ActionAssignmentContent* sheet = _open();
    // The parameter action and the panelInput input are left out, and each is written to the log
    // with the file's path.
    _picker.answer(_file(QStringLiteral("mixed.json"),
                         R"({"toScriptWithParameter":[{"type":"panelInput","prompterAction":"toScriptWithParameter","parameter":[1]}],)"
                         R"("close":[{"type":"panelInput","prompterAction":"close","parameter":null},)"
                         R"({"type":"gestureInput","gestureType":"tap"}]})"));
    _click("import");
    _press("OK");
    QTRY_COMPARE(sheet->rows().size(), 1);
    QCOMPARE(_chipLabels(A::close), QStringList{"Left Click / Tap"});
    const QString prefix = "[W] ";
    QVERIFY(_log().contains(" - Action assignment import of " + _dir.filePath("mixed.json") +
                            " left out action toScriptWithParameter with 1 inputs"));
    QVERIFY(_log().contains("left out panelInput input of close"));
    // The check only shows that some log line carries the "[W] " marker.
    QVERIFY(_log().contains(prefix));
  }

  // Qt's own dialogs for the export and the import that reads it back.
  void exportAfterResetWithoutSaveWritesTheDefaults() {
    // Starting from one saved action gives Reset a visible effect.
    _global->appSettings.actionAssignments = Edits::readFile(onlyCloseFile, nullptr);
    ActionAssignmentContent* sheet = _open();
    QCOMPARE(sheet->rows().size(), 1);
    _click("reset");
    QTRY_VERIFY(_dialogText().contains("Reset Action Assignment to default values, continue?"));
    _press("OK");
    QTRY_COMPARE(sheet->rows().size(), 12);

    // With no picker installed, the sheet opens Qt's own file dialog, which
    // QtFilePicker::openDialog exposes.
    FilePicker::setInstance(nullptr);
    const QString path = _dir.filePath(QStringLiteral("assignments.json"));
    _click("export");
    QTRY_VERIFY(QtFilePicker::openDialog() && QtFilePicker::openDialog()->isVisible());
    QCOMPARE(QtFilePicker::openDialog()->windowTitle(), QStringLiteral("Save Kestrivane Action Assignment"));
    // The save dialog suggests this file name.
    QCOMPARE(QtFilePicker::openDialog()->findChild<QLineEdit*>("fileNameEdit")->text(), QStringLiteral("action-assignment.json"));
    QVERIFY(TestSupport::typeInFileDialog(path));
    QTRY_VERIFY(QFile::exists(path));
    // Export writes the sheet's current, reset assignments, while the saved settings stay at one
    // action.
    QCOMPARE(QString::fromUtf8(TestSupport::readFile(path)), Edits::fileText(AppSettings::defaultActionAssignments()));
    QTRY_VERIFY(_snackbarText().contains("assignments.json is successfully saved"));
    QCOMPARE(_global->appSettings.actionAssignments.size(), 1);  // still unsaved

    // The same file comes back through the open dialog.
    _clearSnackbars();
    // The same path is overwritten with the one-action file and then imported.
    TestSupport::writeFile(path, onlyCloseFile);
    _click("import");
    _press("OK");
    // Here the confirmation comes first: OK is pressed, and then the path is typed into the open
    // dialog.
    QVERIFY(TestSupport::typeInFileDialog(path));
    QTRY_COMPARE(sheet->rows().size(), 1);
    // The fake picker is put back for the tests that follow.
    FilePicker::setInstance(&_picker);
  }

  void aNarrowWindowKeepsResetImportAndExportInAMenu() {
    // At 700 wide, reset, import and export move into a menu, while save and close stay as
    // buttons.
    _window->resize(700, 760);
    QTest::qWait(50);
    ActionAssignmentContent* sheet = _open();
    QVERIFY(!sheet->headerButton("reset"));
    QVERIFY(sheet->headerButton("save") && sheet->headerButton("close"));
    auto* menu = qobject_cast<MenuIconButton*>(sheet->headerButton("menu"));
    QVERIFY(menu);
    QTest::mouseClick(menu, Qt::LeftButton);
    QVERIFY(_chooseIn(menu->menu(), "reset"));
    QTRY_VERIFY(_dialogText().contains("Reset Action Assignment"));
    _press("Cancel");
    // Widening the window brings the buttons back.
    _window->resize(1000, 760);
    // Widening the window rebuilds the header with its separate buttons.
    QTRY_VERIFY(sheet->headerButton("reset"));
  }

  void pictures_data() {
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
  }
  // Pictures of the sheet are taken in the light and dark themes at both widths, and of each add
  // dialog.
  void pictures() {
    QFETCH(bool, dark);
    const QString mode = dark ? "dark" : "light";
    ThemeApplier::apply(AppThemes::getThemeData(AppThemeName::blue, dark ? Brightness::dark : Brightness::light));
    for (int width : {1000, 700}) {
      _window->resize(width, 760);
      QTest::qWait(50);
      ActionAssignmentContent* sheet = _open();
      // Every chip shows its whole label inside its row.
      for (SettingsRow* row : sheet->rows()) QVERIFY2(row->rect().contains(row->valueBox()->geometry()), qPrintable(row->label()));
      // Widths over 800 are named "wide".
      _save(QStringLiteral("action-assignment-sheet-%1-%2.png").arg(width > 800 ? "wide" : "narrow", mode));
      _closeAll();
    }
    _window->resize(1000, 760);
    ActionAssignmentContent* sheet = _open();
    _add(A::scrollUp, "keyboard");
    // The key is sent straight to the line edit rather than through _key.
    QTest::keyClick(_dialog()->findChild<KeyboardShortcutField*>()->lineEdit(), Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
    _save("action-assignment-add-keyboard-" + mode + ".png");
    _press("Cancel");
    QTRY_COMPARE(_prompts->openCount(), 1);
    _add(A::scrollUp, "gesture");
    _save("action-assignment-add-gesture-" + mode + ".png");
    _press("Cancel");
    QTRY_COMPARE(_prompts->openCount(), 1);
    _add(A::scrollUp, "media");
    QVERIFY(_waitDialog());
    // A media key from the host selects Volume Up before the picture is taken.
    _host.invokeMethod(QStringLiteral("onMediaEvent"), QVariantMap{{QStringLiteral("mediaEventType"), QStringLiteral("eventVolumeUp")}});
    QCOMPARE(sheet->selectionBox()->shownText(), QStringLiteral("Volume Up"));
    _save("action-assignment-add-media-" + mode + ".png");
  }
};

// QTEST_MAIN creates the application and runs the private slots in order. The moc include is
// needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TstActionAssignmentContent)
#include "tst_action_assignment_content.moc"
