// The editor screen as a person uses it: in its page frame inside a window, with the prompts shown
// in that window, keys typed into the focused widget and the mouse on buttons, tabs and menus; and
// what people bring to it: a table pasted from a web page, a line break pasted into the find field,
// a toolbar button and then the keyboard, a match near the find panel, a bookmark copied within its script.
#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>
#include "core/navigator.h"
#include "core/service_registry.h"
#include "core/utils/docx_helper.h"
#include "core/utils/fake_file_picker.h"
#include "core/utils/logical_keys.h"
#include "core/utils/rtf_helper.h"
#include "core/utils/focus_ring.h"
#include "core/widget_prompts.h"
#include "core/window_manager.h"
#include "globals/controllers/app_profile.h"
#include "globals/controllers/global_controller.h"
#include "globals/models/bookmark_embed.h"
#include "globals/models/bookmark_shortcut.h"
#include "globals/models/properties.h"
#include "globals/models/rich_text_codec.h"
#include "globals/models/soft_line_ends.h"
#include "globals/models/universal_document.h"
#include "globals/models/universal_script.h"
#include "globals/widgets/app_scaffold.h"
#include "globals/widgets/keyboard_shortcut_field.h"
#include "globals/widgets/material_color_picker.h"
#include "globals/widgets/popup_menu_button.h"
#include "globals/widgets/settings_content.h"
#include "globals/widgets/settings_row.h"
#include "globals/widgets/settings_value.h"
#include "globals/widgets/slide_panel.h"
#include "globals/widgets/slide_panel_grabber.h"
#include "modules/editor/editor_actions.h"
#include "modules/editor/editor_controller.h"
#include "modules/editor/editor_page.h"
#include "modules/editor/editor_tab_controller.h"
#include "modules/editor/widgets/bookmark_dialog.h"
#include "modules/editor/widgets/editor_document.h"
#include "modules/editor/models/find_replace.h"
#include "modules/editor/widgets/popup_form_find_replace.h"
#include "modules/editor/widgets/popup_menu_button_bookmark.h"
#include "modules/editor/widgets/toolbar_icon_button.h"
#include "modules/editor/widgets/toolbar_text_color_button.h"
#include "modules/prompter/script_layout.h"
#include "globals/widgets/slide_panel_card.h"
#include "support/accessible_walk.h"
#include "support/long_lines.h"
#include "support/test_support.h"
#include "translations/app_translations.h"

namespace {
// One operation that holds the text and the line end closing it: "Good evening" becomes
// [{"insert":"Good evening\n"}], which is why _text() returns it with a trailing "\n".
Json lines(const QString& text) { return Json::array({Json{{"insert", toStd(text + QLatin1Char('\n'))}}}); }

// What the prompter lays out of a script, line by line: its copy of the document is the native text.
QStringList promptedLines(const UniversalDocument& document) {
  auto copy = UniversalDocument::fromText(document.toText());
  ScriptLayoutInput in;
  in.document = copy.get();
  // The dereference expects an active script index; the documents built here set it to 0 before
  // they are written.
  in.scriptIndex = *copy->activeScriptIndex;
  in.localViewSize = QSizeF(1280, 720);
  in.editorCursorOffset = 0;
  // Every cue marker image name is passed back unchanged, so the layout accepts any name.
  in.cueMarkerImageValidator = [](const QString& name) { return name; };
  const Json diag = ScriptLayout::diag(ScriptLayout::setupScript(in));
  QStringList out;
  // chopped(1) removes the last character of each laid-out line's plainText, so the lines compare
  // with the plain lines the test expects.
  for (const Json& line : diag["lines"]) out << fromStd(line["plainText"].get<std::string>()).chopped(1);
  return out;
}
}  // namespace

// Stands in for the desktop's browser.
class UrlCatcher : public QObject {
  Q_OBJECT
 public:
  // Every URL handed to the handler, in the order it was opened.
  QList<QUrl> opened;
 public Q_SLOTS:
  void open(const QUrl& url) { opened << url; }
};

// One window serves the whole test case. Each test builds a new controller and framed page with
// _show and usually opens a document with _open; cleanup then takes them down.
class TestEditorPage : public QObject {
  Q_OBJECT

 private:
  // Created in initTestCase and deleted in cleanupTestCase; the frames and prompts are shown
  // inside it.
  QWidget* _window = nullptr;
  std::unique_ptr<WidgetPrompts> _prompts;
  // Installed as the FilePicker instance; answer(path) sets the path the next file dialog returns.
  FakeFilePicker _picker;
  // Holds every file the tests write: the opened show.kvnd, exports and saved copies.
  QTemporaryDir _dir;
  std::unique_ptr<GlobalController> _global;
  std::unique_ptr<EditorController> _controller;
  // The frame owns the page: deleting _frame in cleanup takes _page with it.
  QWidget* _frame = nullptr;
  EditorPage* _page = nullptr;

  // A new controller for each test. prompterStarter is replaced with a no-op so no prompter is
  // started (the F5 test replaces it again). The window is resized before the frame takes its
  // rect, so the frame fills the new width, and the short wait lets layout settle.
  void _show(int width = 1100) {
    _controller = std::make_unique<EditorController>(_global.get());
    _controller->onInit();
    _controller->prompterStarter = [](const UniversalDocument&, int) {};
    _frame = EditorPage::createFramed(_controller.get());
    _page = _frame->findChild<EditorPage*>();
    _frame->setParent(_window);
    _window->resize(width, 720);
    _frame->setGeometry(_window->rect());
    _frame->show();
    QTest::qWait(20);
  }
  // Needs _show first, because it uses _controller. The scripts go through a real native file and
  // openDocument, with the picker answering that path, so the document is read the way a person's
  // open would read it. The first script is made active.
  void _open(const QList<std::pair<QString, Json>>& scripts) {
    auto document = UniversalDocument::empty(Properties::defaults());
    for (const auto& [name, ops] : scripts) document->addScript(dumpJson(ops), name);
    document->activeScriptIndex = 0;
    const QString path = _dir.filePath(QStringLiteral("show.kvnd"));
    QVERIFY(TestSupport::writeFile(path, document->toText()));
    _picker.answer(path);
    QCoro::waitFor(_controller->openDocument());
    QVERIFY(_controller->activeDocument());
    QTest::qWait(10);  // new bar widgets show on the next turn of the loop
  }
  // Returns null while no prompt is open or no visible button has that label, so it can be polled
  // inside QTRY_VERIFY until the button appears.
  QPushButton* _promptButton(const QString& label) const {
    QWidget* panel = _prompts->topPanel();
    if (!panel) return nullptr;
    for (auto* button : panel->findChildren<QPushButton*>())
      if (button->text() == label && button->isVisible()) return button;
    return nullptr;
  }
  // An empty name matches any child of type T in the top prompt panel; null when no prompt is
  // open.
  template <typename T>
  T* _inPrompt(const QString& name = {}) const {
    QWidget* panel = _prompts->topPanel();
    return panel ? panel->findChild<T*>(name) : nullptr;
  }
  void _click(QWidget* w) {
    QVERIFY(w);
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
  }
  // The QPointer turns to null if the menu is destroyed while the test waits. An entry can be
  // matched by its text or by its object name, and the click lands at the centre of that entry's
  // geometry; if nothing matches, the test fails with the text it looked for.
  void _chooseInMenu(QMenu* opened, const QString& text) {
    QPointer<QMenu> menu(opened);
    QVERIFY(menu);
    QTRY_VERIFY(!menu || menu->isVisible());
    QVERIFY2(menu, "the menu closed by itself");
    for (QAction* a : menu->actions())
      if (a->text() == text || a->objectName() == text) {
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
        return;
      }
    QFAIL(qPrintable("no menu entry " + text));
  }
  // Reads the model's script, not the widget, so the text is what a save would write, trailing
  // line end included.
  QString _text(int index = 0) const {
    return EditorController::plainTextOf(*_controller->activeDocument()->scripts[size_t(index)]);
  }
  // Adds a bookmark through the toolbar menu and the real dialog; the key is typed into its field.
  void _addBookmark(EditorDocument* view, const QString& label, std::optional<Qt::Key> key) {
    // The label is typed into the dialog's label field; when a key is given, it is pressed in the
    // shortcut field's line edit. The dialog is left open for the test to confirm or inspect.
    view->bookmarkButton()->click();
    _chooseInMenu(view->bookmarkButton()->menu(), tr_(QStringLiteral("editorBookmarkAdd")));
    QTRY_VERIFY(_inPrompt<BookmarkDialogContent>());
    auto* content = _inPrompt<BookmarkDialogContent>();
    QTest::keyClicks(content->labelEdit(), label);
    if (key) QTest::keyClick(content->shortcutField()->lineEdit(), *key);
  }

  // The keyboard's way into the text: F6 from wherever the focus is.
  void _focusText() {
    QTRY_VERIFY(_page->textEdit());
    // With no focused widget, F6 goes to the window.
    QWidget* from = QApplication::focusWidget() ? QApplication::focusWidget() : _window;
    QTest::keyClick(from, Qt::Key_F6);
    QTRY_VERIFY(_page->textEdit()->hasFocus());
  }
  // A click where a person's would land: through the window, on whatever lies on top at that point.
  void _clickThroughWindow(QWidget* w) {
    QVERIFY(w && w->isVisible());
    const QPoint at = w->mapTo(_window, w->rect().center());
    // The click goes to the window's QWindow at the widget's centre, so Qt delivers it to whatever
    // widget is on top there. A widget lying over w would take the click, unlike QTest::mouseClick
    // on w itself.
    QTest::mouseClick(_window->windowHandle(), Qt::LeftButton, {}, at);
  }

  // Keys go where a person's would: to the widget that has the keyboard.
  void _type(const QString& text) { QTest::keyClicks(QApplication::focusWidget(), text); }
  void _pasteFromClipboard(QMimeData* data) {
    QApplication::clipboard()->setMimeData(data);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);
  }
  // The old file is removed first, so the caller reads only what this export wrote.
  QString _export(const QString& extension) {
    const QString path = _dir.filePath(QStringLiteral("export.") + extension);
    QFile::remove(path);
    _picker.answer(path);
    QCoro::waitFor(_controller->exportDocument(extension));
    return path;
  }
  // Waits for the slide animation to finish and for the find field to take the keyboard before the
  // caller searches.
  void _openFindPanel() {
    _click(_page->activeDocumentView()->toolbarButton(QStringLiteral("findReplace")));
    QTRY_COMPARE(_page->findPanel()->status(), SlidePanelAnimation::Status::inView);
    QTRY_VERIFY(_page->findForm()->findField()->hasFocus());
  }
  // Clears the field, then pastes so that a '\n' in text reaches the field. The QCOMPARE fails
  // early if the field changed what was pasted, and the Find button then starts the search.
  void _find(const QString& text) {
    PopupFormFindReplace* form = _page->findForm();
    form->findField()->clear();
    // A line break survives only a paste into the field, as it does for a person.
    auto* data = new QMimeData;
    data->setText(text);
    // QClipboard takes ownership of the QMimeData, so the new object is not deleted here.
    QApplication::clipboard()->setMimeData(data);
    QTest::keyClick(form->findField(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(form->findField()->text(), text);
    _click(form->findButton());
  }

 private Q_SLOTS:
  void initTestCase() {
    QStandardPaths::setTestModeEnabled(true);
    // The English locale makes the translated texts the tests compare against, such as "Undo" or
    // "Label cannot be empty", come out in English.
    AppTranslations::setCurrentLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    // Static state that an earlier test case may have left is reset before the profile is set.
    GlobalController::resetStaticForTesting();
    auto profile = std::make_unique<AppProfile>();
    profile->appTitle = QStringLiteral("Kestrivane");
    GlobalController::setAppProfile(std::move(profile));
    _window = new QWidget;
    _window->resize(1100, 720);
    _window->show();
    QVERIFY(QTest::qWaitForWindowActive(_window));
    // Prompts are shown inside this window, and file dialogs go to the fake picker.
    WindowManager::instance().attach(_window);
    _prompts = std::make_unique<WidgetPrompts>(_window);
    Prompts::setInstance(_prompts.get());
    FilePicker::setInstance(&_picker);
  }

  void init() {
    // The window is activated again before each test, since a test may have shown another window
    // and taken activation away.
    _window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(_window));
    // A fresh GlobalController with default properties for each test, so settings a test changes
    // do not leak into the next.
    _global = std::make_unique<GlobalController>();
    _global->appSettings.properties = Properties::defaults();
  }

  // Open prompts are closed first. The frame, and with it the page built on the controller's
  // pointer, is deleted before the controller, and the controller before the global controller it
  // was given.
  void cleanup() {
    while (_prompts->openCount() > 0) _prompts->closeTop();
    delete _frame;
    _frame = nullptr;
    _page = nullptr;
    _controller.reset();
    _global.reset();
  }

  void cleanupTestCase() {
    // The instances are unset before the objects they point to are destroyed.
    FilePicker::setInstance(nullptr);
    Prompts::setInstance(nullptr);
    _prompts.reset();
    WindowManager::instance().attach(nullptr);
    delete _window;
    GlobalController::resetStaticForTesting();
  }

  // The start screen: no focus ring shows until Tab is pressed, it offers the four start actions
  // and no save, and a new document's text is reached with F6.
  void startBodyOffersNewOpenAndDemoAndTheKeyboardReachesTheNewText() {
    FocusRing::install();
    _show();
    QCOMPARE(_page->bodyName(), QStringLiteral("start"));
    // The screen holds the keys without a frame around all of it; Tab frames its first button.
    const auto framed = [this] {
      for (QWidget* ring : _window->findChildren<QWidget*>(QStringLiteral("focusRing")))
        if (ring->isVisible()) return ring->parentWidget();
      return static_cast<QWidget*>(nullptr);
    };
    QTRY_VERIFY(_frame->isAncestorOf(QApplication::focusWidget()));
    QCOMPARE(framed(), nullptr);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTRY_VERIFY(framed() && framed()->focusPolicy() != Qt::NoFocus);
    for (const char* key : {"editorCreate", "editorOpen", "editorOpenHost", "editorLoadDemo"})
      QVERIFY2(_page->control(QString::fromLatin1(key)), key);
    QVERIFY(!_page->control(QStringLiteral("editorSave")));
    _click(_page->control(QStringLiteral("editorCreate")));
    QTRY_COMPARE(_page->bodyName(), QStringLiteral("document"));
    // A new document starts with one script, named "MyScript1".
    QCOMPARE(_page->tabBar()->tabText(0), QStringLiteral("MyScript1"));
    // Not taken by itself: the text is one F6 away.
    QTRY_VERIFY(_page->textEdit());
    QVERIFY(!_page->textEdit()->hasFocus());
    _focusText();
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Hello"));
    // The script's own line end follows what was typed, so "Hello" reads back as "Hello\n".
    QCOMPARE(_text(), QStringLiteral("Hello\n"));
    QVERIFY(_page->dirtyIndicatorShown());
  }

  // Back from a page above it, the page takes no focus by itself; F6 gives the text the keyboard.
  void theKeyboardReachesTheTextAgainWhenAPageAboveCloses() {
    // Builds its own window with a Navigator and two routes instead of _show, so the editor page
    // can be covered by another page and uncovered again. The page is not framed.
    _controller = std::make_unique<EditorController>(_global.get());
    _controller->onInit();
    QWidget window;
    auto* stack = new QStackedWidget(&window);
    auto* fill = new QVBoxLayout(&window);
    fill->addWidget(stack);
    Navigator navigator(stack);
    // Set by the route's factory when /above is pushed; the QPointer turns to null if that page is
    // destroyed.
    QPointer<QLineEdit> above;
    EditorController* c = _controller.get();
    navigator.setRoutes({{QStringLiteral("/editor"), [c] { return new EditorPage(c); }, {}, RouteTransition::none},
                         {QStringLiteral("/above"), [&above] { return above = new QLineEdit; }, {}, RouteTransition::none}});
    navigator.replace(QStringLiteral("/editor"));
    window.resize(900, 600);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    auto* page = qobject_cast<EditorPage*>(navigator.currentPage());
    QVERIFY(page);
    QCoro::waitFor(_controller->loadDemoDocument());
    QTRY_VERIFY(page->textEdit());
    // Focus is put on the script panel first, so the text has to get the keyboard back after the
    // other page closes.
    page->scriptPanel()->setFocus();  // the prompter is started from a button

    navigator.push(QStringLiteral("/above"));
    above->setFocus();
    QTRY_VERIFY(above->hasFocus());
    navigator.back();
    QTRY_VERIFY(page->isVisible());
    // F6 is pressed only when the text does not already have the focus; either way the text must
    // end up with it.
    if (!page->textEdit()->hasFocus())
      QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &window, Qt::Key_F6);
    QTRY_VERIFY(page->textEdit()->hasFocus());
    const QString before = page->textEdit()->toPlainText();
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("x"));
    QCOMPARE(page->textEdit()->toPlainText().size(), before.size() + 1);
    delete page->titleSlot();
  }

  // Switching tabs must keep the same QTextEdit, so the caret, the scroll position and the undo
  // history come back with it.
  void aTabSwitchKeepsCursorScrollAndUndo() {
    _show();
    QString longText;
    // 200 lines, so the text can be scrolled and position 1200 lies well inside it.
    for (int i = 0; i < 200; ++i) longText += QStringLiteral("Line %1 of the opening story\n").arg(i);
    _open({{QStringLiteral("Opening"), lines(longText)}, {QStringLiteral("Weather"), lines(QStringLiteral("Sunny"))}});
    QTextEdit* first = _page->textEdit();
    QVERIFY(first);
    first->setFocus();
    QTextCursor cursor = first->textCursor();
    cursor.setPosition(1200);
    first->setTextCursor(cursor);
    QTest::keyClicks(first, QStringLiteral("NEW"));
    first->verticalScrollBar()->setValue(first->verticalScrollBar()->maximum() / 2);
    const int scroll = first->verticalScrollBar()->value();
    QVERIFY(scroll > 0);

    QTest::mouseClick(_page->tabBar(), Qt::LeftButton, {}, _page->tabBar()->tabRect(1).center());
    QCOMPARE(_controller->activeDocument()->activeScriptIndex, 1);
    QVERIFY(_page->textEdit() != first);
    QTest::mouseClick(_page->tabBar(), Qt::LeftButton, {}, _page->tabBar()->tabRect(0).center());
    QCOMPARE(_page->textEdit(), first);
    // The caret was set at 1200, and typing "NEW" moved it to 1203.
    QCOMPARE(first->textCursor().position(), 1203);
    QCOMPARE(first->verticalScrollBar()->value(), scroll);
    QVERIFY(first->document()->isUndoAvailable());
    first->undo();
    QVERIFY(!_text().contains(QStringLiteral("NEW")));
  }

  // Undoing back to the opened text clears the unsaved mark. After a save, undoing back to the
  // saved text clears it too.
  void undoingEveryChangeClearsTheMark() {
    _show();
    _open({{QStringLiteral("Opening"), lines(QStringLiteral("Good evening"))}});
    QVERIFY(!_page->dirtyIndicatorShown());
    QTextEdit* edit = _page->textEdit();
    edit->moveCursor(QTextCursor::End);
    QTest::keyClicks(edit, QStringLiteral(" all"));
    QTest::keyClick(edit, Qt::Key_Return);
    QVERIFY(_page->dirtyIndicatorShown());
    auto* undo = _page->activeDocumentView()->toolbarButton(QStringLiteral("undo"));
    int presses = 0;
    // Presses Undo until it is disabled; the limit of 20 stops the loop if it never is.
    while (undo->isEnabled() && presses < 20) {
      _click(undo);
      ++presses;
    }
    QCOMPARE(_text(), QStringLiteral("Good evening\n"));
    QVERIFY(!_page->dirtyIndicatorShown());
    QVERIFY(_page->activeDocumentView()->toolbarButton(QStringLiteral("redo"))->isEnabled());

    // After a save, undoing the one change made since clears the mark, older history or not.
    QTest::keyClicks(edit, QStringLiteral(" news"));
    // The picker answers Save As with a new path, which makes the text with " news" the saved
    // state.
    _picker.answer(_dir.filePath(QStringLiteral("saved.kvnd")));
    QCoro::waitFor(_controller->saveAsDocument());
    QVERIFY(!_page->dirtyIndicatorShown());
    // Shift+1 types "!" and sets the mark again; one Undo goes back to the saved text and clears
    // it, with older steps still left to undo.
    QTest::keyClick(edit, Qt::Key_Exclam, Qt::ShiftModifier);
    QVERIFY(_page->dirtyIndicatorShown());
    _click(undo);
    QCOMPARE(_text(), QStringLiteral("Good evening news\n"));
    QVERIFY(!_page->dirtyIndicatorShown());
    QVERIFY(undo->isEnabled());
  }

  // The text colour is set from the keyboard alone: Tab along the toolbar reaches the colour
  // button, Space or Return opens the picker, the arrows go along its colours and shades, and
  // Return takes one; the keys are then back in the text.
  // A screen reader finds a name for every control the keyboard reaches on the editor, wide and
  // narrow, the toolbar's icon-only buttons, the tabs and their buttons included.
  void everyControlIsNamedForAScreenReader_data() {
    QTest::addColumn<int>("width");
    QTest::newRow("wide") << 1100;
    QTest::newRow("narrow") << 600;
  }
  // Each row shows the editor at its width with two scripts, then walks the frame for controls
  // without an accessible name. The find panel is opened with Ctrl+F and the frame is walked
  // again.
  void everyControlIsNamedForAScreenReader() {
    QFETCH(int, width);
    _show(width);
    const Json text = Json::array({Json{{"insert", "Tonight\n"}}});
    _open({{QStringLiteral("Opening"), text}, {QStringLiteral("Weather"), text}});
    QTRY_VERIFY(_page->activeDocumentView());
    const QStringList unnamed = TestSupport::unnamedControls(_frame);
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QStringLiteral("\n"))));
    EditorDocument* view = _page->activeDocumentView();
    QStringList names;
    // These buttons show only an icon, so their accessible names are checked as English texts,
    // which the locale set in initTestCase gives.
    for (const char* button : {"undo", "redo", "bold", "clearFormat", "align_left", "align_justify"})
      names << QAccessible::queryAccessibleInterface(view->toolbarButton(QString::fromLatin1(button)))->text(QAccessible::Name);
    QCOMPARE(names, QStringList({"Undo", "Redo", "Bold", "Clear Formatting", "Align Left", "Justify"}));
    // The find panel, open, is walked too.
    _focusText();
    QTest::keyClick(view->textEdit(), Qt::Key_F, Qt::ControlModifier);
    QTRY_COMPARE(_page->findPanel()->status(), SlidePanelAnimation::Status::inView);
    const QStringList unnamedInPanel = TestSupport::unnamedControls(_frame);
    QVERIFY2(unnamedInPanel.isEmpty(), qPrintable(unnamedInPanel.join(QStringLiteral("\n"))));
    QCOMPARE(TestSupport::announced(_page->findForm()->findField()), QStringLiteral("EditableText \"Text to find...\""));
  }

  void theTextColourIsSetFromTheKeyboard_data() {
    QTest::addColumn<int>("key");
    QTest::newRow("Space") << int(Qt::Key_Space);
    QTest::newRow("Return") << int(Qt::Key_Return);
  }
  // Selects "bridge", reaches the colour button with F6 and Tab, opens the picker with the row's
  // key, and takes Pink 500 with the keyboard alone. The colour must then be written on the word
  // and the keyboard must be back in the text.
  void theTextColourIsSetFromTheKeyboard() {
    QFETCH(int, key);
    _show();
    _open({{QStringLiteral("Opening"), Json::array({Json{{"insert", "Tonight the bridge opens\n"}}})}});
    EditorDocument* view = _page->activeDocumentView();
    QTextEdit* edit = view->textEdit();
    _focusText();
    QTextCursor word = edit->textCursor();
    word.setPosition(12);
    // "Tonight the " is 12 characters, so "bridge" runs from 12 to 18.
    word.setPosition(18, QTextCursor::KeepAnchor);  // "bridge"
    edit->setTextCursor(word);
    QTest::keyClick(edit, Qt::Key_F6);
    QTRY_VERIFY(view->toolbar()->isAncestorOf(QApplication::focusWidget()));
    // Tab moves along the toolbar until the colour button has the focus; the limit of 20 keeps the
    // loop from running forever.
    for (int i = 0; i < 20 && QApplication::focusWidget() != view->colorButton(); ++i)
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(view->colorButton()));
    QCOMPARE(QAccessible::queryAccessibleInterface(view->colorButton())->text(QAccessible::Name), QStringLiteral("Text Color"));
    QTest::keyClick(view->colorButton(), Qt::Key(key));
    QTRY_VERIFY(_inPrompt<MaterialColorPicker>());
    auto* picker = _inPrompt<MaterialColorPicker>();
    // To the group strip, then along it to pink.
    for (int i = 0; i < 10 && QApplication::focusWidget() != picker->groupStrip(); ++i)
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(picker->groupStrip()));
    // The picker's strips run across in landscape and down otherwise, so the arrow key is chosen
    // to match.
    const Qt::Key along = picker->isLandscape() ? Qt::Key_Right : Qt::Key_Down;
    QTest::keyClick(picker->groupStrip(), Qt::Key_Home);
    // Home goes to the first group; two steps along reach index 2, which must be Pink.
    QTest::keyClick(picker->groupStrip(), along);
    QTest::keyClick(picker->groupStrip(), along);
    QCOMPARE(picker->groupStrip()->nameOf(picker->groupStrip()->current()), QStringLiteral("Pink"));
    QTest::keyClick(picker->groupStrip(), Qt::Key_Space);
    QCOMPARE(picker->selectedGroup(), 2);
    QTest::keyClick(picker->groupStrip(), Qt::Key_Tab);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(picker->shadeStrip()));
    QTest::keyClick(picker->shadeStrip(), Qt::Key_Home);
    // Home and five steps put the shade strip on shade 5.
    for (int i = 0; i < 5; ++i) QTest::keyClick(picker->shadeStrip(), along);
    QCOMPARE(picker->shadeStrip()->nameOf(5), QStringLiteral("Pink 500"));
    QTest::keyClick(picker->shadeStrip(), Qt::Key_Return);
    QTRY_VERIFY(!_inPrompt<MaterialColorPicker>());
    QTRY_VERIFY(view->colorButton()->isToggledColor());
    const Json written = RichTextCodec::toOperations(*edit->document());
    // written[0] is "Tonight the ", so written[1] is the recoloured "bridge".
    QCOMPARE(dumpJson(written[1]), QStringLiteral(R"({"insert":"bridge","attributes":{"color":"#e91e63"}})"));
    QTRY_VERIFY(edit->hasFocus());
  }

  // The toolbar's bold, centring and colour act on the selection and show its state. Clear
  // Formatting over everything leaves the bookmark embed in place.
  void toolbarFormatsTheSelectionAndClearFormatKeepsBookmarks() {
    _show();
    Json ops = Json::array();
    ops.push_back(Json{{"insert", "Tonight the bridge opens\n"}});
    ops.push_back(Json{{"insert", BookmarkEmbed::blockEmbed(QStringLiteral("Bridge"), std::nullopt)}});
    ops.push_back(Json{{"insert", "\nMore later\n"}});
    _open({{QStringLiteral("Opening"), ops}});
    EditorDocument* view = _page->activeDocumentView();
    QTextEdit* edit = view->textEdit();
    QTextCursor word = edit->textCursor();
    word.setPosition(12);
    word.setPosition(18, QTextCursor::KeepAnchor);  // "bridge"
    edit->setTextCursor(word);

    _click(view->toolbarButton(QStringLiteral("bold")));
    _click(view->toolbarButton(QStringLiteral("align_center")));
    // The colour through its real dialog: the red shade of the first group.
    _click(view->colorButton());
    QTRY_VERIFY(_inPrompt<MaterialColorPicker>());
    auto* picker = _inPrompt<MaterialColorPicker>();
    QTest::mouseClick(picker->shadeStrip(), Qt::LeftButton, {}, picker->shadeRect(5).center());
    QTRY_VERIFY(view->colorButton()->isToggledColor());
    const Json written = RichTextCodec::toOperations(*edit->document());
    // The operations run "Tonight the ", "bridge", " opens", then the line end at [3], which
    // carries the line's alignment.
    QCOMPARE(dumpJson(written[1]), QStringLiteral(R"({"insert":"bridge","attributes":{"bold":true,"color":"#f44336"}})"));
    QCOMPARE(dumpJson(written[3]), QStringLiteral(R"({"insert":"\n","attributes":{"align":"center"}})"));
    QVERIFY(view->colorButton()->isToggledColor());
    QCOMPARE(view->colorButton()->iconColor(), QColor(0xf4, 0x43, 0x36));
    QVERIFY(view->toolbarButton(QStringLiteral("bold"))->isChecked());

    edit->selectAll();
    _click(view->toolbarButton(QStringLiteral("clearFormat")));
    const Json cleared = RichTextCodec::toOperations(*edit->document());
    // After Clear Formatting, the operations must equal the ones the document was opened with.
    QCOMPARE(dumpJson(cleared), dumpJson(Json::array({Json{{"insert", "Tonight the bridge opens\n"}},
                                                       Json{{"insert", BookmarkEmbed::blockEmbed(QStringLiteral("Bridge"), std::nullopt)}},
                                                       Json{{"insert", "\nMore later\n"}}})));
    QCOMPARE(view->bookmarks().size(), 1);
  }

  // Filler puts 80 lines after the bookmark, so a jump has to scroll.
  void bookmarksAreAddedWithUniqueShortcutsListedAndJumpedTo() {
    _show();
    QString filler;
    for (int i = 0; i < 80; ++i) filler += QStringLiteral("Filler line %1\n").arg(i);
    Json first = Json::array();
    first.push_back(Json{{"insert", "Top\n"}});
    first.push_back(Json{{"insert", BookmarkEmbed::blockEmbed(QStringLiteral("Weather"), BookmarkShortcut::keyboard(
                                                                                              LogicalKeys::fromQtKey(Qt::Key_W)))}});
    first.push_back(Json{{"insert", toStd(QStringLiteral("\n") + filler)}});
    _open({{QStringLiteral("Opening"), first}, {QStringLiteral("Sport"), lines(QStringLiteral("Results"))}});
    EditorDocument* view = _page->activeDocumentView();
    QTextEdit* edit = view->textEdit();
    edit->moveCursor(QTextCursor::Start);

    // W is taken in this script: refused with its message; the label is required.
    _addBookmark(view, QString(), Qt::Key_W);
    auto* content = _inPrompt<BookmarkDialogContent>();
    QCOMPARE(content->shortcutField()->errorText(), QStringLiteral("Bookmark with shortcut: 'W' is already exist"));
    _click(_promptButton(tr_(QStringLiteral("ok"))));
    QCOMPARE(content->labelError()->text(), QStringLiteral("Label cannot be empty"));
    QTest::keyClicks(content->labelEdit(), QStringLiteral("Opening"));
    QVERIFY(content->labelError()->text().isEmpty());
    // The key error is cleared by choosing O, which is free.
    QTest::keyClick(content->shortcutField()->lineEdit(), Qt::Key_O);
    _click(_promptButton(tr_(QStringLiteral("ok"))));
    QTRY_COMPARE(_prompts->openCount(), 0);
    // At offset 0 the bookmark leaves an empty first line above it.
    QTRY_COMPARE(_text().left(6), QStringLiteral("\n\uFFFC\nTop"));
    // Position 0 is the empty line, 1 the embed, 2 right after it.
    QCOMPARE(edit->textCursor().position(), 2);  // right after the embed
    // What is typed there goes on a line of its own: the bookmark's line keeps only its embed.
    QTest::keyClicks(edit, QStringLiteral("x"));
    QCOMPARE(_text().left(8), QStringLiteral("\n\uFFFC\nx\nTop"));

    view->bookmarkButton()->click();
    QMenu* menu = view->bookmarkButton()->menu();
    QVERIFY(menu);
    QStringList titles;
    for (QAction* a : menu->actions())
      if (!a->isSeparator()) titles << a->text();
    QCOMPARE(titles, QStringList({"Add Bookmark", "(O) Opening", "(W) Weather"}));
    menu->close();

    // The same key is free in another script.
    QTest::mouseClick(_page->tabBar(), Qt::LeftButton, {}, _page->tabBar()->tabRect(1).center());
    EditorDocument* sport = _page->activeDocumentView();
    _addBookmark(sport, QStringLiteral("Results"), Qt::Key_W);
    QVERIFY(_inPrompt<BookmarkDialogContent>()->shortcutField()->errorText().isEmpty());
    // Return in the label confirms, as OK does.
    QTest::keyClick(_inPrompt<BookmarkDialogContent>()->labelEdit(), Qt::Key_Return);
    QTRY_COMPARE(_prompts->openCount(), 0);
    QTRY_COMPARE(sport->bookmarks().size(), 1);
    QCOMPARE(BookmarkEmbed::formatTitle(sport->bookmarks()[0].data), QStringLiteral("(W) Results"));

    // Text written above a bookmark moves the place a jump goes to.
    QTest::mouseClick(_page->tabBar(), Qt::LeftButton, {}, _page->tabBar()->tabRect(0).center());
    edit->moveCursor(QTextCursor::End);
    QTest::keyClicks(edit, QStringLiteral("end"));
    QTextCursor top(edit->document());
    // 30 new lines at the very start move the Weather bookmark down; its position is read
    // afterwards, so the jump goes to where it is now.
    for (int i = 0; i < 30; ++i) top.insertText(QStringLiteral("New line above\n"));
    const EditorDocument::Bookmark weather = view->bookmarks().last();
    view->jumpToBookmark(weather.position);
    // The expected scroll value is the top of the bookmark's block, capped at the scroll bar's
    // maximum, since the view cannot scroll past it.
    const int target = int(edit->document()->documentLayout()->blockBoundingRect(edit->document()->findBlock(weather.position)).top());
    QTRY_COMPARE_WITH_TIMEOUT(edit->verticalScrollBar()->value(), std::min(target, edit->verticalScrollBar()->maximum()), 2000);
    QVERIFY(edit->verticalScrollBar()->value() > 0);
  }

  // A blank search leaves the counter empty. "the" matches 4 times, at 0, 4, 13 and 25 of "The
  // theme of the evening\nthe end". Replace All must be confirmed, and after it the counter reads
  // "0". A click in the text resets the panel.
  void findPanelCountsAndResetsWhenTheEditorTakesTheFocus() {
    _show();
    _open({{QStringLiteral("Opening"), lines(QStringLiteral("The theme of the evening\nthe end"))}});
    EditorDocument* view = _page->activeDocumentView();
    _click(view->toolbarButton(QStringLiteral("findReplace")));
    QTRY_COMPARE(_page->findPanel()->status(), SlidePanelAnimation::Status::inView);
    PopupFormFindReplace* form = _page->findForm();
    QTRY_VERIFY(form->findField()->hasFocus());
    QTest::keyClicks(form->findField(), QStringLiteral("   "));
    QTest::keyClick(form->findField(), Qt::Key_Return);
    QCOMPARE(form->counterText(), QString());  // blank: not searched
    form->findField()->clear();
    QTest::keyClicks(form->findField(), QStringLiteral("the"));
    _click(form->findButton());
    QCOMPARE(form->counterText(), QStringLiteral("1/4"));
    _click(form->nextButton());
    QCOMPARE(form->counterText(), QStringLiteral("2/4"));
    QCOMPARE(view->textEdit()->textCursor().selectedText(), QStringLiteral("the"));
    QVERIFY(form->replaceAllButton()->isEnabled());

    QTest::keyClicks(form->replaceField(), QStringLiteral("a"));
    _click(form->replaceAllButton());
    QTRY_VERIFY(_promptButton(tr_(QStringLiteral("ok"))));
    _click(_promptButton(tr_(QStringLiteral("ok"))));
    // "theme" contains "the", so it becomes "ame".
    QTRY_COMPARE(_text(), QStringLiteral("a ame of a evening\na end\n"));
    QCOMPARE(form->counterText(), QStringLiteral("0"));
    QVERIFY(!form->replaceButton()->isEnabled());

    // Return in the find field searches again; the click in the text that follows must clear the
    // counter and disable Replace All.
    QTest::keyClick(form->findField(), Qt::Key_Return);
    QTest::mouseClick(view->textEdit()->viewport(), Qt::LeftButton, {}, QPoint(20, 10));
    QTRY_VERIFY(view->textEdit()->hasFocus());
    QCOMPARE(form->counterText(), QString());
    QVERIFY(!form->replaceAllButton()->isEnabled());
  }

  // A document opened from the start screen by the keyboard keeps the keys on the screen: the
  // button that opened it goes with the start screen, and F6 then reaches the text.
  void aDocumentOpenedByKeyTakesTheKeys_data() {
    QTest::addColumn<QString>("button");
    QTest::newRow("new") << QStringLiteral("editorCreate");
    QTest::newRow("demo") << QStringLiteral("editorLoadDemo");
  }
  // The start button is focused as Tab would focus it and pressed with Space. Its screen goes
  // away, but the focus must stay on a visible widget inside the page, from which F6 reaches the
  // text.
  void aDocumentOpenedByKeyTakesTheKeys() {
    QFETCH(QString, button);
    _show();
    auto* start = _page->findChild<QPushButton*>(button);
    QVERIFY(start);
    start->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(start->hasFocus());
    QTest::keyClick(start, Qt::Key_Space);
    QTRY_VERIFY(_controller->activeDocument());
    QTRY_VERIFY(_page->textEdit());
    QWidget* focus = QApplication::focusWidget();
    QVERIFY2(focus == _page || _page->isAncestorOf(focus), focus ? focus->metaObject()->className() : "nowhere");
    QVERIFY(focus->isVisible());
    QTest::keyClick(focus, Qt::Key_F6);
    QTRY_VERIFY(_page->textEdit()->hasFocus());
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Q"));
    QVERIFY(_text().contains(QLatin1Char('Q')));
  }

  // Escape closes the panel from its fields and its buttons, as a find bar does, and the keys go
  // back to the text with the caret where it was.
  void escapeClosesTheFindPanel_data() {
    QTest::addColumn<QString>("from");
    for (const char* from : {"findField", "replaceField", "findButton"}) QTest::newRow(from) << QString::fromLatin1(from);
  }

  // The caret is put at 4 before Find; after Escape, typing must land there, giving "The xtheme".
  void escapeClosesTheFindPanel() {
    QFETCH(QString, from);
    _show();
    _open({{QStringLiteral("Opening"), lines(QStringLiteral("The theme of the evening"))}});
    EditorDocument* view = _page->activeDocumentView();
    _focusText();
    QTextCursor caret = view->textEdit()->textCursor();
    caret.setPosition(4);
    view->textEdit()->setTextCursor(caret);
    QTest::keySequence(QApplication::focusWidget(), QKeySequence(QKeySequence::Find));
    QTRY_COMPARE(_page->findPanel()->status(), SlidePanelAnimation::Status::inView);
    // The row's value is an object name inside the find form.
    auto* control = _page->findForm()->findChild<QWidget*>(from);
    QVERIFY(control);
    control->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(control->hasFocus());
    QTest::keyClick(control, Qt::Key_Escape);
    QTRY_COMPARE(_page->findPanel()->status(), SlidePanelAnimation::Status::outOfView);
    QTRY_VERIFY(view->textEdit()->hasFocus());
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("x"));
    QCOMPARE(_text(), QStringLiteral("The xtheme of the evening\n"));
  }

  // Opening the document sheet and choosing size 48 marks the document unsaved and restyles the
  // view of every script. The script sheet opened from the script panel edits that script's own
  // properties.
  void propertiesSheetRestylesTheViewsAndMarksTheDocument() {
    _show();
    _open({{QStringLiteral("Opening"), lines(QStringLiteral("Good evening"))}, {QStringLiteral("Sport"), lines(QStringLiteral("Goal"))}});
    // Both tabs are visited before the sheet opens, and the view of each is then checked for the
    // new size.
    QTest::mouseClick(_page->tabBar(), Qt::LeftButton, {}, _page->tabBar()->tabRect(1).center());
    QTest::mouseClick(_page->tabBar(), Qt::LeftButton, {}, _page->tabBar()->tabRect(0).center());
    _click(_page->control(QStringLiteral("editorDocumentProperties")));
    QTRY_VERIFY(_inPrompt<SettingsContent>());
    auto* form = _inPrompt<SettingsContent>();
    QCOMPARE(form->properties(), _controller->activeDocument()->properties);
    auto* size = qobject_cast<PopupMenuButton*>(form->value(QStringLiteral("editorFontSize"))->control());
    QVERIFY(size);
    // The row is scrolled into view so the click lands on its button.
    form->scrollArea()->ensureWidgetVisible(form->row(QStringLiteral("editorFontSize")));
    _click(size);
    _chooseInMenu(size->menu(), QStringLiteral("48"));
    QVERIFY(_page->dirtyIndicatorShown());
    for (int i = 0; i < 2; ++i) QCOMPARE(_page->documentView(i)->textEdit()->font().pixelSize(), 48);
    _prompts->closeTop();

    QTRY_COMPARE(_prompts->openCount(), 0);

    // The script's sheet, from the script panel, edits the script's own level.
    _click(_page->scriptPanel()->findChild<QWidget*>(QStringLiteral("editorScriptProperties")));
    QTRY_VERIFY(_inPrompt<SettingsContent>());
    form = _inPrompt<SettingsContent>();
    QCOMPARE(form->properties(), _controller->activeDocument()->scripts[0]->properties);
    QCOMPARE(form->options().scriptName, QStringLiteral("Opening"));
    _prompts->closeTop();
  }

  // 801 and 800 sit on either side of the edge: only a width above 800 is wide.
  void wideAndNarrowLayouts_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("wide");
    QTest::newRow("801 is wide") << 801 << true;
    QTest::newRow("800 is narrow") << 800 << false;
  }

  void wideAndNarrowLayouts() {
    QFETCH(int, width);
    QFETCH(bool, wide);
    _show(width);
    _open({{QStringLiteral("Opening"), lines(QStringLiteral("Good evening"))}});
    QCOMPARE(_page->isWide(), wide);
    QWidget* save = _page->control(QStringLiteral("editorSave"));
    QVERIFY(save);
    // Narrow puts Save in the title slot and as something other than a push button; wide shows
    // Rename but no script menu, and narrow the reverse.
    QCOMPARE(_page->titleSlot()->isAncestorOf(save), !wide);
    QCOMPARE(qobject_cast<QPushButton*>(save) != nullptr, wide);
    QCOMPARE(_page->control(QStringLiteral("editorScriptMenu")) != nullptr, !wide);
    QCOMPARE(_page->control(QStringLiteral("editorRenameScript")) != nullptr, wide);
    // Resizing across the edge keeps the document, its tabs and its text.
    _window->resize(wide ? 700 : 1100, 720);
    _frame->setGeometry(_window->rect());
    QTRY_COMPARE(_page->isWide(), !wide);
    QCOMPARE(_page->tabBar()->count(), 1);
    QCOMPARE(_page->textEdit()->toPlainText(), QStringLiteral("Good evening"));
  }

  // Removing the only script, and confirming, shows the empty body: no tabs, only Add. Closing the
  // script panel with its grabber stores false in the settings, which held no value before.
  void aDocumentWithoutScriptsShowsTheEmptyBodyAndThePanelIsRemembered() {
    _show();
    _open({{QStringLiteral("Opening"), lines(QStringLiteral("Good evening"))}});
    _click(_page->control(QStringLiteral("editorRemoveScript")));
    QTRY_VERIFY(_promptButton(tr_(QStringLiteral("ok"))));
    _click(_promptButton(tr_(QStringLiteral("ok"))));
    QTRY_COMPARE(_page->bodyName(), QStringLiteral("empty"));
    QTest::qWait(10);
    QVERIFY(!_page->tabBar()->isVisible());
    QVERIFY(_page->control(QStringLiteral("editorAddScript")));
    QVERIFY(!_page->control(QStringLiteral("editorRenameScript")));
    QVERIFY(!_page->control(QStringLiteral("editorRemoveScript")));
    // Closing the script panel is remembered in the settings; a fresh installation starts with it open.
    QVERIFY(!_global->appSettings.lastEditorScriptSlidePanelOpened.has_value());
    QTest::mouseClick(_page->scriptPanel()->grabber(), Qt::LeftButton);
    QCOMPARE(_global->appSettings.lastEditorScriptSlidePanelOpened, std::optional<bool>(false));
  }

  // The remote profile shows the remote body even with a new document open. The profile
  // initTestCase set is put back at the end for the tests that follow.
  void theRemoteProfileOffersOnlyTheTwoRemoteActions() {
    auto profile = std::make_unique<AppProfile>();
    profile->appTitle = QStringLiteral("Kestrivane Remote");
    profile->profileMode = ProfileModes::remote;
    GlobalController::resetStaticForTesting();
    GlobalController::setAppProfile(std::move(profile));
    _show();
    // Even with a document open, this profile shows only what drives the host.
    QCoro::waitFor(_controller->newDocument());
    QVERIFY(_controller->activeDocument());
    QCOMPARE(_page->bodyName(), QStringLiteral("remote"));
    QVERIFY(_page->control(QStringLiteral("documentSendLocalDocumentToHost")));
    QVERIFY(_page->control(QStringLiteral("documentStartPrompterOnHost")));
    QVERIFY(!_page->control(QStringLiteral("editorSave")));
    QVERIFY(_page->titleSlot()->findChild<QWidget*>(QStringLiteral("appScaffoldTitleText")));
    auto back = std::make_unique<AppProfile>();
    back->appTitle = QStringLiteral("Kestrivane");
    GlobalController::resetStaticForTesting();
    GlobalController::setAppProfile(std::move(back));
  }

  // The name field opens with "MyScript1" all selected, so typing replaces it. The developer
  // entries appear only after developerMode is set and the menu's aboutToShow is emitted by hand,
  // which is when the menu is filled again.
  void addingAScriptAsksItsNameInTheWindowAndDeveloperEntriesNeedDeveloperMode() {
    _show();
    _open({{QStringLiteral("Opening"), lines(QStringLiteral("Good evening"))}});
    _click(_page->control(QStringLiteral("editorAddScript")));
    QTRY_VERIFY(_inPrompt<QLineEdit>(QStringLiteral("promptInput")));
    auto* name = _inPrompt<QLineEdit>(QStringLiteral("promptInput"));
    QCOMPARE(name->text(), QStringLiteral("MyScript1"));
    QCOMPARE(name->selectedText(), QStringLiteral("MyScript1"));
    QTest::keyClicks(name, QStringLiteral("Weather"));
    _click(_promptButton(tr_(QStringLiteral("ok"))));
    QTRY_COMPARE(_page->tabBar()->count(), 2);
    QCOMPARE(_page->tabBar()->tabText(1), QStringLiteral("Weather"));
    QTRY_COMPARE(_page->tabBar()->currentIndex(), 1);
    _focusText();

    QVERIFY(!_page->action(QStringLiteral("DumpDocument")));
    // Without developer mode, the menu ends with the demo entry.
    QCOMPARE(_page->action(QStringLiteral("editorLoadDemo")), _page->menuButton()->menu()->actions().last());
    _global->developerMode = true;
    _page->menuButton()->menu()->aboutToShow();
    QVERIFY(_page->action(QStringLiteral("DumpDocument")));
    QCOMPARE(_page->menuButton()->menu()->actions().last()->objectName(), QStringLiteral("DecryptString"));
  }

  // A table copied from a web page becomes its cells as lines, row by row; the find, the exports,
  // the native file and the prompter all read those same lines.
  void aPastedTableIsItsCellsAsLinesEverywhere() {
    // The table comes from an HTML fixture; the plain-text alternative is set too. Afterwards no
    // frame may be left inside the root frame, and the lines must be the same in the find, the
    // exports, the native save and the prompter.
    _show();
    _open({{QStringLiteral("Show"), lines(QStringLiteral("Intro\n"))}});
    _focusText();
    QTextEdit* edit = _page->textEdit();
    edit->moveCursor(QTextCursor::End);
    auto* html = new QMimeData;
    html->setHtml(QString::fromUtf8(TestSupport::readFile(TestSupport::fixture(QStringLiteral("editor/web_page_table.html")))));
    html->setText(QStringLiteral("Segment\tPresenter\nNews at six\tAnna\nWeather\t"));
    _pasteFromClipboard(html);
    const QStringList expected{"Intro",   "Tonight's running order:", "Segment", "Presenter", "News",
                               "at six",  "Anna",                     "Weather", "",          "Good night."};
    QCOMPARE(EditorController::linesOf(_text()), expected);
    QVERIFY(edit->document()->rootFrame()->childFrames().isEmpty());
    // The cells keep their own formats.
    const Json ops = RichTextCodec::toOperations(*edit->document());
    QVERIFY(std::any_of(ops.begin(), ops.end(), [](const Json& op) {
      return op["insert"] == "Anna" && op.contains("attributes") && op["attributes"].value("bold", false);
    }));

    _openFindPanel();
    PopupFormFindReplace* form = _page->findForm();
    _find(QStringLiteral("news\nat"));  // across the cell's own line break, now a line end
    QCOMPARE(form->counterText(), QStringLiteral("1/1"));
    // QTextCursor::selectedText shows a block end as U+2029, so this shows the cell's break became
    // a block end.
    QCOMPARE(edit->textCursor().selectedText(), QStringLiteral("News\u2029at"));
    _find(QStringLiteral("order:\n"));  // the line that ended where the table began
    QCOMPARE(form->counterText(), QStringLiteral("1/1"));
    // Replacing "order:\n" with "order: " joins the line before the table with the first cell; one
    // undo must bring back every line.
    QTest::keyClicks(form->replaceField(), QStringLiteral("order: "));
    _click(form->replaceButton());
    QCOMPARE(EditorController::linesOf(_text())[1], QStringLiteral("Tonight's running order: Segment"));
    edit->undo();
    QCOMPARE(EditorController::linesOf(_text()), expected);

    QCOMPARE(TestSupport::readFile(_export(QStringLiteral("txt"))), (expected.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    // The RTF export is read back into operations and then into a document, to compare its plain
    // lines.
    auto readBack = [](const QString& ops) { return RichTextCodec::toDocument(parseJson(ops))->toPlainText(); };
    QCOMPARE(readBack(RtfHelper::getDocumentData(TestSupport::readFile(_export(QStringLiteral("rtf"))))).split(QLatin1Char('\n')),
             expected);
    QCOMPARE(DocxHelper::textOf(TestSupport::readFile(_export(QStringLiteral("docx")))).split(QLatin1Char('\n')), expected);

    const QString native = _dir.filePath(QStringLiteral("native.kvnd"));
    _picker.answer(native);
    QCoro::waitFor(_controller->saveAsDocument());
    auto saved = UniversalDocument::fromText(TestSupport::readFile(native));
    QCOMPARE(EditorController::linesOf(EditorController::plainTextOf(*saved->scripts[0])), expected);
    QStringList prompted = promptedLines(*saved);
    // The soft break inside a cell stays one line there, broken where the exports break it.
    QCOMPARE(prompted.join(QLatin1Char('\n')).replace(QChar::LineSeparator, QLatin1Char('\n')).split(QLatin1Char('\n')), expected);
  }

  // A table that opens the paste, a cell spread over two columns and a table inside a cell.
  void tablesWithinTablesComeApartToo() {
    // A cell spanning two columns and a table inside a cell must also leave no frame behind. Blank
    // lines are dropped before the cells are compared.
    _show();
    _open({{QStringLiteral("Show"), lines(QString())}});
    _focusText();
    auto* html = new QMimeData;
    html->setHtml(QStringLiteral("<table><tr><td colspan=\"2\">Wide</td></tr><tr><td>A</td><td>"
                                 "<table><tr><td>In1</td><td>In2</td></tr></table></td></tr></table>"));
    _pasteFromClipboard(html);
    QVERIFY(_page->textEdit()->document()->rootFrame()->childFrames().isEmpty());
    QStringList cells = EditorController::linesOf(_text());
    cells.removeAll(QString());
    QCOMPARE(cells, QStringList({"Wide", "A", "In1", "In2"}));
  }

  // After any toolbar button the keyboard still writes into the text, at the caret where it was.
  void typingGoesOnAfterEveryToolbarButton() {
    // After each toolbar button, the text must keep the keyboard. The caret must stay where it
    // was, except after undo and redo, and the next key must be typed at the caret.
    _show();
    _open({{QStringLiteral("Show"), lines(QStringLiteral("Good evening"))}});
    _focusText();
    EditorDocument* view = _page->activeDocumentView();
    QTextEdit* edit = view->textEdit();
    edit->moveCursor(QTextCursor::End);
    for (const char* name : {"bold", "italic", "underline", "align_center", "align_right", "align_justify", "align_left",
                             "clearFormat", "undo", "redo"}) {
      const int caret = edit->textCursor().position();
      _click(view->toolbarButton(QString::fromLatin1(name)));
      QVERIFY2(edit->hasFocus(), name);
      // Undo and redo move the caret with the text they take back or bring again; the rest leave it.
      if (qstrcmp(name, "undo") != 0 && qstrcmp(name, "redo") != 0) QCOMPARE(edit->textCursor().position(), caret);
      // The expected text is built at the caret as it stands after the click, so it also holds
      // after undo and redo have moved the caret.
      QString expected = edit->toPlainText();
      expected.insert(edit->textCursor().position(), QLatin1Char('x'));
      _type(QStringLiteral("x"));
      QVERIFY2(edit->toPlainText() == expected, name);
    }
    // Bold then typing writes bold text; the arrow keys move the caret in the text.
    edit->moveCursor(QTextCursor::End);
    _click(view->toolbarButton(QStringLiteral("bold")));
    // Bold toggles, so the state is read after the click, and the typed character's weight must
    // match it.
    const bool bold = view->toolbarButton(QStringLiteral("bold"))->isChecked();
    _type(QStringLiteral("B"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
    // Left puts the caret before the "B", so "<" goes in front of it.
    _type(QStringLiteral("<"));
    QVERIFY(edit->toPlainText().endsWith(QStringLiteral("<B")));
    QTextCursor last(edit->document());
    last.movePosition(QTextCursor::End);
    QCOMPARE(last.charFormat().fontWeight() >= QFont::Bold, bold);
    // The colour's dialog hands the keyboard back to the text.
    _click(view->colorButton());
    QTRY_VERIFY(_prompts->topPanel() && _prompts->topPanel()->findChild<MaterialColorPicker*>());
    auto* picker = _prompts->topPanel()->findChild<MaterialColorPicker*>();
    QTest::mouseClick(picker->shadeStrip(), Qt::LeftButton, {}, picker->shadeRect(5).center());
    QTRY_VERIFY(edit->hasFocus());
    _type(QStringLiteral("r"));
    // The caret stayed between "<" and "B", so the "r" typed after the colour dialog lands there.
    QVERIFY(edit->toPlainText().endsWith(QStringLiteral("<rB")));
  }

  // A line of tens of thousands of characters is held in pieces; it stays one line in the search, a
  // copy, the exports, the native save, the prompter and undo, and a line end typed into an emptied
  // piece is a line end. Whether its pieces end at blanks or inside characters of several units.
  void aLongLineIsOneLineEverywhere_data() {
    QTest::addColumn<QString>("line");
    QString words;
    // Words of the form "w00000 " are added until the line is at least three times longLineLength;
    // the last blank is dropped.
    for (int i = 0; words.size() < 3 * SoftLineEnds::longLineLength; ++i) words += QString::asprintf("w%05d ", i);
    words.chop(1);
    QTest::newRow("words") << words;
    for (const LongLines::Kind& kind : LongLines::kinds())
      QTest::newRow(kind.name) << LongLines::line(kind, 3 * SoftLineEnds::longLineLength);
  }
  // The line is opened as one script line and held in several blocks. The test searches across the
  // boundary between the first two, then copies, replaces, exports, saves, centres and edits,
  // checking each time that the text stays that one line.
  void aLongLineIsOneLineEverywhere() {
    QFETCH(QString, line);
    _show();
    _open({{QStringLiteral("Show"), lines(line)}});
    _focusText();
    EditorDocument* view = _page->activeDocumentView();
    QTextEdit* edit = view->textEdit();
    QTextDocument* doc = edit->document();
    QVERIFY(doc->blockCount() > 4);
    const QTextBlock second = doc->begin().next();
    // The second block must continue the first line rather than start a new one.
    QVERIFY(SoftLineEnds::continuesLine(second));
    // Three characters on each side of the soft end.
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, line);
    characters.setPosition(second.position() - 1);
    for (int i = 0; i < 3; ++i) characters.toPreviousBoundary();
    // from is three grapheme boundaries back, counted from the position just before the second
    // block. The end is three boundaries on from the second block's start, so across spans the
    // soft end, as the check below asserts.
    const int from = int(characters.position());
    characters.setPosition(second.position());
    for (int i = 0; i < 3; ++i) characters.toNextBoundary();
    const QString across = line.mid(from, characters.position() - from);
    QVERIFY(from < second.position() - 1 && from + across.size() > second.position());

    // The match across the soft end: the lines of one kind of character repeat, so Next goes on to it.
    _openFindPanel();
    // Every match of across, as search reports it; the selection below is steered to the one at
    // from.
    const QList<int> matches = FindReplace::search(*doc, across);
    const auto toTheMatch = [&] {
      _find(across);
      // Next is pressed once for each match before the one at from.
      for (int i = 0; i < matches.indexOf(from); ++i) _click(_page->findForm()->nextButton());
      QCOMPARE(edit->textCursor().selectionStart(), from);
    };
    toTheMatch();
    QCOMPARE(_page->findForm()->counterText(),
             QStringLiteral("%1/%2").arg(matches.indexOf(from) + 1).arg(matches.size()));
    edit->copy();
    QCOMPARE(QApplication::clipboard()->mimeData()->text(), across);
    // The clipboard's text and its HTML must both hold across with nothing added at the soft end.
    QCOMPARE(QTextDocumentFragment::fromHtml(QApplication::clipboard()->mimeData()->html()).toPlainText(), across);
    _find(line.mid(from, second.position() - 1 - from) + QLatin1Char('\n'));  // a soft end is no line end
    QCOMPARE(_page->findForm()->counterText(), QStringLiteral("0"));
    // Replaced, the match gives way to the replacement and nothing else changes.
    toTheMatch();
    // The replacement wraps the match in angle brackets, so the text around it can be checked as
    // unchanged.
    _page->findForm()->replaceField()->setText(QLatin1Char('<') + across + QLatin1Char('>'));
    _click(_page->findForm()->replaceButton());
    QCOMPARE(_text(), line.left(from) + QLatin1Char('<') + across + QLatin1Char('>') + line.mid(from + across.size()) +
                          QLatin1Char('\n'));
    edit->undo();
    QCOMPARE(_text(), line + QLatin1Char('\n'));

    QCOMPARE(TestSupport::readFile(_export(QStringLiteral("txt"))), (line + QLatin1Char('\n')).toUtf8());
    QCOMPARE(DocxHelper::textOf(TestSupport::readFile(_export(QStringLiteral("docx")))), line);
    QCOMPARE(RtfHelper::textOf(TestSupport::readFile(_export(QStringLiteral("rtf")))), line);
    QCOMPARE(promptedLines(*_controller->activeDocument()), QStringList{line});

    // Centred: the whole line, which is written with one alignment.
    edit->setFocus();
    edit->moveCursor(QTextCursor::Start);
    _click(view->toolbarButton(QStringLiteral("align_center")));
    // Centring with the caret at the start must reach every block of the line.
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next())
      QCOMPARE(block.blockFormat().alignment(), Qt::AlignHCenter);
    edit->undo();

    // The second piece emptied (up to its last character where it ends inside one), then a word and
    // a line end typed there.
    QTextCursor piece(doc);
    piece.setPosition(second.position());
    // length() - 1 leaves out the block's end, so only the piece's characters are selected.
    piece.setPosition(second.position() + second.length() - 1, QTextCursor::KeepAnchor);
    edit->setTextCursor(piece);
    // The bounds are read back from the editor's own cursor, since it may move a selection end
    // that falls inside a character.
    const int start = edit->textCursor().selectionStart(), end = edit->textCursor().selectionEnd();
    QTest::keyClick(edit, Qt::Key_Delete);
    _type(QStringLiteral("new"));
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(_text(), line.left(start) + QStringLiteral("new\n") + line.mid(end) + QLatin1Char('\n'));
    while (doc->isUndoAvailable()) doc->undo();
    QCOMPARE(_text(), line + QLatin1Char('\n'));

    // Saved after the edits, the file is what a document of the one line writes.
    const QString native = _dir.filePath(QStringLiteral("long-line.kvnd"));
    QFile::remove(native);  // the file of the row before
    _picker.answer(native);
    QCoro::waitFor(_controller->saveAsDocument());
    const auto saved = UniversalDocument::fromText(TestSupport::readFile(native));
    // The saved script's document must serialise the same as the normalised operations of the
    // single line.
    QCOMPARE(dumpJsonStd(saved->scripts[0]->toJson()["document"]), dumpJsonStd(RichTextCodec::normalized(lines(line))));
  }

  // The open find panel covers none of the first lines, whatever the width (the toolbar above the
  // text wraps onto more lines in a narrow window), with the caret at the start or further down.
  void theFindPanelLeavesTheFirstLinesInView_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("caretLine");
    for (int width : {420, 600, 1100})
      for (int caretLine : {0, 3}) QTest::newRow(qPrintable(QStringLiteral("%1 px, caret on line %2").arg(width).arg(caretLine))) << width << caretLine;
  }
  // With the panel open, the first two lines must lie outside the card's plate, in global
  // coordinates, and inside the viewport. Closing the panel must bring the top clearance back to
  // 0.
  void theFindPanelLeavesTheFirstLinesInView() {
    QFETCH(int, width);
    QFETCH(int, caretLine);
    Json ops = Json::array();
    for (int i = 0; i < 40; ++i)
      ops.push_back(Json{{"insert", toStd(QStringLiteral("Line %1 of the evening news, long enough to reach the right edge of the page.\n").arg(i))}});
    _show(width);
    _open({{QStringLiteral("Show"), ops}});
    _focusText();
    ScriptTextEdit* edit = _page->activeDocumentView()->textEdit();
    QTextCursor caret(edit->document()->findBlockByNumber(caretLine));
    edit->setTextCursor(caret);
    QTest::keyClick(edit, Qt::Key_F, Qt::ControlModifier);
    QTRY_COMPARE(_page->findPanel()->status(), SlidePanelAnimation::Status::inView);
    QTRY_VERIFY(_page->findForm()->findField()->hasFocus());
    const SlidePanelCard* card = _page->findPanel()->card();
    const QRect plate(card->mapToGlobal(card->plateRect().topLeft().toPoint()), card->plateRect().size().toSize());
    for (int line = 0; line < 2; ++line) {
      const QRect shown = edit->cursorRect(QTextCursor(edit->document()->findBlockByNumber(line)));
      // Each line's rectangle spans the viewport's full width, so any overlap with the plate
      // counts.
      const QRect global(edit->viewport()->mapToGlobal(shown.topLeft()), QSize(edit->viewport()->width(), shown.height()));
      QVERIFY2(!global.intersects(plate), qPrintable(QStringLiteral("line %1 at %2 under the panel down to %3")
                                                          .arg(line).arg(global.top()).arg(plate.bottom())));
      QVERIFY(edit->viewport()->rect().contains(shown));
    }
    _click(_page->activeDocumentView()->toolbarButton(QStringLiteral("findReplace")));
    QTRY_COMPARE(_page->findPanel()->status(), SlidePanelAnimation::Status::outOfView);
    QCOMPARE(edit->topClearance(), 0);
  }

  // The selected match never hides under the find panel, further down the script or on its first line.
  void aMatchScrollsClearOfTheFindPanel() {
    Json ops = Json::array();
    for (int i = 0; i < 120; ++i) {
      ops.push_back(Json{{"insert", toStd(i == 0 || i == 70 ? QStringLiteral("needle %1").arg(i) : QStringLiteral("line %1").arg(i))}});
      ops.push_back(Json{{"insert", "\n"}, {"attributes", Json{{"align", "right"}}}});
    }
    _show();
    _open({{QStringLiteral("Show"), ops}});
    _focusText();
    ScriptTextEdit* edit = _page->activeDocumentView()->textEdit();
    _openFindPanel();
    // True when there is a selection and the rectangle of its start neither overlaps the panel nor
    // leaves the viewport.
    auto clear = [&] {
      const QTextCursor match = edit->textCursor();
      QTextCursor first(match);
      first.setPosition(match.selectionStart());
      const QRect shown = edit->cursorRect(first);
      const QRect panel(edit->viewport()->mapFromGlobal(_page->findPanel()->mapToGlobal(QPoint(0, 0))), _page->findPanel()->size());
      return match.hasSelection() && !shown.intersects(panel) && edit->viewport()->rect().contains(shown);
    };
    _find(QStringLiteral("needle"));
    QCOMPARE(_page->findForm()->counterText(), QStringLiteral("1/2"));
    QVERIFY(clear());
    QVERIFY(edit->topClearance() > 0);
    _click(_page->findForm()->nextButton());
    QCOMPARE(_page->findForm()->counterText(), QStringLiteral("2/2"));
    QVERIFY(edit->verticalScrollBar()->value() > 0);
    QVERIFY(clear());
    // With the panel gone the text takes its whole height again.
    _click(_page->activeDocumentView()->toolbarButton(QStringLiteral("findReplace")));
    QTRY_COMPARE(_page->findPanel()->status(), SlidePanelAnimation::Status::outOfView);
    QCOMPARE(edit->topClearance(), 0);
  }

  // One shortcut per script: a copied bookmark keeps its label and drops a key that another
  // bookmark holds; a cut one, or one pasted into a script where the key is free, keeps it.
  void aPastedBookmarkDropsATakenKey() {
    // Copies the bookmark's line within its script and pastes it: the copy keeps its label but
    // loses the key W. Cutting and pasting keeps W, and pasting into the other script, where W is
    // free, keeps it too.
    Json ops = Json::array();
    ops.push_back(Json{{"insert", "Top\n"}});
    ops.push_back(Json{{"insert", BookmarkEmbed::blockEmbed(QStringLiteral("Weather"),
                                                            BookmarkShortcut::keyboard(LogicalKeys::fromQtKey(Qt::Key_W)))}});
    ops.push_back(Json{{"insert", "\nEnd\n"}});
    _show();
    _open({{QStringLiteral("Show"), ops}, {QStringLiteral("Other"), lines(QStringLiteral("Other"))}});
    _focusText();
    EditorDocument* view = _page->activeDocumentView();
    QTextEdit* edit = view->textEdit();
    QTextCursor line = edit->textCursor();
    line.setPosition(4);
    // "Top\n" takes 0 to 3, so the embed is at 4 and its line end at 5.
    line.setPosition(6, QTextCursor::KeepAnchor);  // the bookmark's line with its line end
    edit->setTextCursor(line);
    QTest::keyClick(edit, Qt::Key_C, Qt::ControlModifier);
    edit->moveCursor(QTextCursor::End);
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    QList<EditorDocument::Bookmark> marks = view->bookmarks();
    QCOMPARE(marks.size(), 2);
    QCOMPARE(BookmarkEmbed::formatTitle(marks[0].data), QStringLiteral("(W) Weather"));
    QCOMPARE(BookmarkEmbed::formatTitle(marks[1].data), QStringLiteral("(N/A) Weather"));
    // The paste is one undo step, its key's fix included.
    edit->undo();
    // The second undo removes the Return typed before the paste; toPlainText shows no final line
    // end.
    edit->undo();
    QCOMPARE(edit->toPlainText(), QStringLiteral("Top\n\uFFFC\nEnd"));

    line = edit->textCursor();
    line.setPosition(4);
    line.setPosition(6, QTextCursor::KeepAnchor);
    edit->setTextCursor(line);
    QTest::keyClick(edit, Qt::Key_X, Qt::ControlModifier);
    edit->moveCursor(QTextCursor::End);
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    marks = view->bookmarks();
    QCOMPARE(marks.size(), 1);
    QCOMPARE(BookmarkEmbed::formatTitle(marks[0].data), QStringLiteral("(W) Weather"));

    QTest::mouseClick(_page->tabBar(), Qt::LeftButton, {}, _page->tabBar()->tabRect(1).center());
    QTRY_VERIFY(_page->activeDocumentView() != view);
    QTextEdit* other = _page->textEdit();
    other->moveCursor(QTextCursor::End);
    // The clipboard still holds the cut bookmark.
    QTest::keyClick(other, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(BookmarkEmbed::formatTitle(_page->activeDocumentView()->bookmarks().value(0).data), QStringLiteral("(W) Weather"));
  }

  // Two editor screens in one window: the keys belong to the one the keyboard is on (the one that
  // came into view takes it), and a hidden one claims none.
  void theKeysBelongToTheScreenTheKeyboardIsOn() {
    // A second framed editor on its own controller is shown over the first and takes the keyboard,
    // so Ctrl+N makes a document in it and leaves ours alone. Hidden, it must no longer take keys
    // such as Find.
    _show();
    _open({{QStringLiteral("Opening"), lines(QStringLiteral("Good evening"))}});
    const UniversalDocument* opened = _controller->activeDocument();
    EditorController other(_global.get());
    other.onInit();
    // Declared after other, so the frame is destroyed before the controller it was built with.
    const std::unique_ptr<QWidget> otherFrame(EditorPage::createFramed(&other));
    otherFrame->setParent(_window);
    otherFrame->setGeometry(_window->rect());
    otherFrame->show();
    QTRY_VERIFY(otherFrame->isAncestorOf(QApplication::focusWidget()));
    QTest::keySequence(QApplication::focusWidget(), QKeySequence(QKeySequence::New));
    QTRY_VERIFY(other.activeDocument());
    QCOMPARE(_controller->activeDocument(), opened);

    otherFrame->hide();
    _focusText();
    QTest::keySequence(QApplication::focusWidget(), QKeySequence(QKeySequence::Find));
    QTRY_VERIFY(_page->findForm()->findField()->hasFocus());
    other.onClose();
  }

  // Every command of the screen has its key, from the text as a person types: the platform's
  // standard keys, Ctrl+Tab and Ctrl+PgDown between scripts, F5 for the prompter, F6 out of the text.
  void everyEditorShortcutDoesItsAction_data() {
    // which selects one of the action's shortcuts: Ctrl+PgDown is next script's second key (1),
    // and Ctrl+PgUp is previous script's third (2).
    QTest::addColumn<QString>("action");
    QTest::addColumn<QKeySequence>("standard");
    QTest::addColumn<int>("which");  // which of the action's keys is pressed
    auto row = [](const char* name, const char* action, QKeySequence standard, int which = 0) {
      QTest::newRow(name) << QString::fromLatin1(action) << standard << which;
    };
    row("new", EditorActions::create, QKeySequence(QKeySequence::New));
    row("open", EditorActions::open, QKeySequence(QKeySequence::Open));
    row("save", EditorActions::save, QKeySequence(QKeySequence::Save));
    row("save as", EditorActions::saveAs, QKeySequence(QKeySequence::SaveAs));
    row("close", EditorActions::close, QKeySequence(QKeySequence::Close));
    row("find", EditorActions::find, QKeySequence(QKeySequence::Find));
    row("replace", EditorActions::replace, QKeySequence(QKeySequence::Replace));
    row("bold", EditorActions::bold, QKeySequence(QKeySequence::Bold));
    row("italic", EditorActions::italic, QKeySequence(QKeySequence::Italic));
    row("underline", EditorActions::underline, QKeySequence(QKeySequence::Underline));
    row("start prompter", EditorActions::startPrompter, QKeySequence(Qt::Key_F5));
    row("next script", EditorActions::nextScript, QKeySequence(Qt::CTRL | Qt::Key_Tab));
    row("next script by page down", EditorActions::nextScript, QKeySequence(Qt::CTRL | Qt::Key_PageDown), 1);
    row("previous script", EditorActions::previousScript, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab));
    row("previous script by page up", EditorActions::previousScript, QKeySequence(Qt::CTRL | Qt::Key_PageUp), 2);
    row("out of the text", EditorActions::nextPane, QKeySequence(Qt::Key_F6));
  }
  // Each row opens three scripts with "Good" selected, presses the action's key from the text, and
  // checks that action's effect. The picker is prepared for open and Save As, and a change is made
  // first for save.
  void everyEditorShortcutDoesItsAction() {
    QFETCH(QString, action);
    QFETCH(QKeySequence, standard);
    QFETCH(int, which);
    _show();
    bool prompted = false;
    _controller->prompterStarter = [&prompted](const UniversalDocument&, int) { prompted = true; };
    const QString other = _dir.filePath(QStringLiteral("other.kvnd"));
    {
      auto document = UniversalDocument::empty(Properties::defaults());
      document->addScript(dumpJson(lines(QStringLiteral("Elsewhere"))), QStringLiteral("Other"));
      document->activeScriptIndex = 0;
      QVERIFY(TestSupport::writeFile(other, document->toText()));
    }
    _open({{QStringLiteral("Opening"), lines(QStringLiteral("Good evening"))},
           {QStringLiteral("Sport"), lines(QStringLiteral("Goal"))},
           {QStringLiteral("Weather"), lines(QStringLiteral("Sun"))}});
    QAction* a = _page->actions()->action(action);
    QVERIFY(a);
    // The platform's own key where it has one, and the key is told in the action's tooltip.
    if (!standard.isEmpty()) QCOMPARE(a->shortcuts().value(which), standard);
    const QKeySequence key = a->shortcuts().value(which);
    QVERIFY(!key.isEmpty());
    // The tooltip must show the action's first shortcut in the platform's own notation.
    QVERIFY2(a->toolTip().contains(a->shortcut().toString(QKeySequence::NativeText)), qPrintable(a->toolTip()));

    _focusText();
    QTextEdit* edit = _page->textEdit();
    QTextCursor word = edit->textCursor();
    word.setPosition(0);
    word.setPosition(4, QTextCursor::KeepAnchor);  // "Good"
    edit->setTextCursor(word);
    if (action == QLatin1String(EditorActions::save)) {
      // End moves to the end of "Good evening", so the file must afterwards contain "Good
      // evening!".
      QTest::keyClick(edit, Qt::Key_End);
      _type(QStringLiteral("!"));
      QVERIFY(_page->dirtyIndicatorShown());
    }
    if (action == QLatin1String(EditorActions::open)) _picker.answer(other);
    const QString copy = _dir.filePath(QStringLiteral("copy.kvnd"));
    if (action == QLatin1String(EditorActions::saveAs)) {
      // The copy is removed first, so QFile::exists proves that Save As wrote it.
      QFile::remove(copy);
      _picker.answer(copy);
    }
    const UniversalDocument* before = _controller->activeDocument();
    QTest::keySequence(QApplication::focusWidget(), key);

    // The character format at a position inside "Good" (0 to 4), used to check bold, italic and
    // underline.
    auto formatAt = [edit](int position) {
      QTextCursor at(edit->document());
      at.setPosition(position);
      return at.charFormat();
    };
    if (action == QLatin1String(EditorActions::create)) {
      QTRY_VERIFY(_controller->activeDocument() && _controller->activeDocument() != before);
      QVERIFY(!_controller->documentPath());
    } else if (action == QLatin1String(EditorActions::open)) {
      QTRY_COMPARE(_page->tabBar()->tabText(0), QStringLiteral("Other"));
    } else if (action == QLatin1String(EditorActions::save)) {
      QTRY_VERIFY(!_page->dirtyIndicatorShown());
      QVERIFY(TestSupport::readFile(_dir.filePath(QStringLiteral("show.kvnd"))).contains("Good evening!"));
    } else if (action == QLatin1String(EditorActions::saveAs)) {
      QTRY_VERIFY(QFile::exists(copy));
    } else if (action == QLatin1String(EditorActions::close)) {
      QTRY_VERIFY(!_controller->activeDocument());
    } else if (action == QLatin1String(EditorActions::find)) {
      QTRY_VERIFY(_page->findForm()->findField()->hasFocus());
    } else if (action == QLatin1String(EditorActions::replace)) {
      QTRY_VERIFY(_page->findForm()->replaceField()->hasFocus());
    } else if (action == QLatin1String(EditorActions::bold)) {
      QVERIFY(formatAt(2).fontWeight() >= QFont::Bold);
    } else if (action == QLatin1String(EditorActions::italic)) {
      QVERIFY(formatAt(2).fontItalic());
    } else if (action == QLatin1String(EditorActions::underline)) {
      QVERIFY(formatAt(2).fontUnderline());
    } else if (action == QLatin1String(EditorActions::startPrompter)) {
      QVERIFY(prompted);
    } else if (action == QLatin1String(EditorActions::nextScript)) {
      QCOMPARE(_controller->activeDocument()->activeScriptIndex, 1);
      QCOMPARE(_page->tabBar()->currentIndex(), 1);
    } else if (action == QLatin1String(EditorActions::previousScript)) {
      // From the first of three scripts, previous goes round to index 2.
      QCOMPARE(_controller->activeDocument()->activeScriptIndex, 2);  // round from the first to the last
    } else if (action == QLatin1String(EditorActions::nextPane)) {
      // F6 goes from the text to the toolbar, then to the tab bar, then back to the text; Shift+F6
      // goes from the text back to the tab bar.
      QWidget* toolbar = _page->activeDocumentView()->toolbar();
      QVERIFY(toolbar->isAncestorOf(QApplication::focusWidget()));
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6);
      QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(_page->tabBar()));
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6);
      QVERIFY(edit->hasFocus());
      QTest::keyClick(edit, Qt::Key_F6, Qt::ShiftModifier);
      QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(_page->tabBar()));
    } else {
      QFAIL("no row");
    }
  }

  // Tab is a character of the script; the menus show each entry's key.
  void tabStaysInTheTextAndTheMenuShowsTheKeys() {
    _show();
    _open({{QStringLiteral("Show"), lines(QStringLiteral("Cue"))}});
    _focusText();
    QTextEdit* edit = _page->textEdit();
    edit->moveCursor(QTextCursor::End);
    QTest::keyClick(edit, Qt::Key_Tab);
    QVERIFY(edit->hasFocus());
    // Tab must go into the text as a character rather than move the focus.
    QCOMPARE(_text(), QStringLiteral("Cue\t\n"));
    QCOMPARE(_page->action(QStringLiteral("editorOpen"))->shortcut(), QKeySequence(QKeySequence::Open));
    QVERIFY(_page->control(QStringLiteral("editorSave"))->toolTip().contains(QKeySequence(QKeySequence::Save).toString(QKeySequence::NativeText)));
    QVERIFY(_page->activeDocumentView()->toolbarButton(QStringLiteral("bold"))->toolTip().contains(
        QKeySequence(QKeySequence::Bold).toString(QKeySequence::NativeText)));
  }

  // The bars are made once: an update (a save, an edit) keeps every button, the focused one too.
  void anUpdateKeepsTheButtonsAndTheFocus() {
    _show();
    _open({{QStringLiteral("Show"), lines(QStringLiteral("Cue"))}});
    // A QPointer turns to null if the widget is destroyed, so after the save it shows whether the
    // button survived.
    QPointer<QWidget> save = _page->control(QStringLiteral("editorSave"));
    QPointer<QWidget> add = _page->control(QStringLiteral("editorAddScript"));
    QVERIFY(save && add);
    add->setFocus(Qt::TabFocusReason);
    QVERIFY(add->hasFocus());
    QCoro::waitFor(_controller->saveDocument());
    QCOMPARE(_page->control(QStringLiteral("editorSave")), save.data());
    QVERIFY(add && add->hasFocus());
    QCOMPARE(_page->tabBar()->tabText(0), QStringLiteral("Show"));
  }

  // More scripts than a tab bar can show: the document opens with a window of tabs around the
  // current script that follows it, and a name of a megabyte is shown cut.
  void aDocumentOfAHundredThousandScriptsOpens() {
    // 100000 scripts, with script 1 given a name of 1 << 20 characters. The tab bar must show only
    // maxShownTabs tabs, cut that name to nameLength ending in U+2026, keep its tooltip short, and
    // keep the tabs around the current script as it moves.
    _show();
    auto document = UniversalDocument::empty(Properties::defaults());
    const QString op = dumpJson(lines(QStringLiteral("Line")));
    for (int i = 0; i < 100000; ++i) document->addScript(op, QStringLiteral("Part %1").arg(i));
    document->scripts[1]->name = QString(1 << 20, QLatin1Char('n'));
    document->activeScriptIndex = 0;
    const QString path = _dir.filePath(QStringLiteral("many.kvnd"));
    QVERIFY(TestSupport::writeFile(path, document->toText()));
    // The built document is freed before it is opened again from the file.
    document.reset();
    _picker.answer(path);
    QCoro::waitFor(_controller->openDocument());
    QVERIFY(_controller->activeDocument());
    QCOMPARE(int(_controller->activeDocument()->scripts.size()), 100000);
    QTabBar* tabs = _page->tabBar();
    QCOMPARE(tabs->count(), int(EditorPage::maxShownTabs));
    QCOMPARE(tabs->tabText(0), QStringLiteral("Part 0"));
    QCOMPARE(tabs->tabText(1).size(), int(EditorPage::nameLength));
    QVERIFY(tabs->tabText(1).endsWith(QChar(0x2026)));
    QVERIFY(tabs->tabToolTip(1).size() < 1000);
    // Far along, the tabs show the scripts around the current one.
    _controller->tabController()->animateTo(70000);
    QCOMPARE(_controller->activeDocument()->activeScriptIndex, 70000);
    QCOMPARE(tabs->tabText(tabs->currentIndex()), QStringLiteral("Part 70000"));
    // tabOffset is the script index of the first tab shown, so it and the current tab together
    // must give 70000.
    QCOMPARE(_page->tabOffset() + tabs->currentIndex(), 70000);
    // Ctrl+PgDown sent to the window moves to the next script, 70001.
    QTest::keyClick(_window, Qt::Key_PageDown, Qt::ControlModifier);
    QCOMPARE(_controller->activeDocument()->activeScriptIndex, 70001);
    QCoro::waitFor(_controller->saveDocument());
    QVERIFY(!_page->dirtyIndicatorShown());
    QCOMPARE(tabs->tabText(tabs->currentIndex()), QStringLiteral("Part 70001"));
  }

  // With the find panel open, nothing invisible covers the toolbar: a click on any of its buttons
  // works, and the keys then reach the text at its caret; the document bar's Save does the same.
  void theToolbarWorksUnderTheOpenFindPanelAndKeysReachTheText() {
    // 960 is a wide width. Clicks go through the window, so anything invisible lying over the
    // toolbar would take them.
    _show(960);
    _open({{QStringLiteral("Show"), lines(QStringLiteral("Good evening"))}});
    _focusText();
    EditorDocument* view = _page->activeDocumentView();
    QTextEdit* edit = view->textEdit();
    edit->moveCursor(QTextCursor::End);
    _openFindPanel();
    for (const char* name : {"bold", "italic", "underline", "clearFormat", "align_center", "align_right", "align_justify",
                             "align_left"}) {
      ToolbarIconButton* button = view->toolbarButton(QString::fromLatin1(name));
      const bool checked = button->isChecked();
      const int caret = edit->textCursor().position();
      _clickThroughWindow(button);
      // Checkable buttons other than the align ones must change their checked state with the
      // click.
      if (button->isCheckable() && qstrncmp(name, "align_", 6) != 0) QVERIFY2(button->isChecked() != checked, name);
      QVERIFY2(edit->hasFocus(), name);
      QCOMPARE(edit->textCursor().position(), caret);
      _type(QStringLiteral("x"));
      QVERIFY2(edit->toPlainText().endsWith(QLatin1Char('x')), name);
    }
    // The document bar's Save, also clicked through the window, must save and leave the keyboard
    // in the text.
    _clickThroughWindow(_page->control(QStringLiteral("editorSave")));
    QTRY_VERIFY(!_page->dirtyIndicatorShown());
    QTRY_VERIFY(edit->hasFocus());
    _type(QStringLiteral("y"));
    QVERIFY(edit->toPlainText().endsWith(QLatin1Char('y')));
  }

  // The tab change slides the new script in; it lands where it belongs.
  void aTabChangeAnimates() {
    // Right after the click the tab animation runs; once it ends, its value must be 1.0 and the
    // new view must sit at the origin.
    _show();
    _open({{QStringLiteral("Opening"), lines(QStringLiteral("One"))}, {QStringLiteral("Sport"), lines(QStringLiteral("Two"))}});
    QTest::mouseClick(_page->tabBar(), Qt::LeftButton, {}, _page->tabBar()->tabRect(1).center());
    QCOMPARE(_controller->activeDocument()->activeScriptIndex, 1);
    ScriptTabController* tabs = _controller->tabController();
    QVERIFY(tabs->indexIsChanging());
    QTRY_VERIFY(!tabs->indexIsChanging());
    QCOMPARE(tabs->animationValue(), 1.0);
    QCOMPARE(_page->activeDocumentView()->pos(), QPoint(0, 0));
    QVERIFY(!_page->textEdit()->hasFocus());  // a tab chosen by the mouse does not take the keyboard
  }

  // A link in the text opens in the browser on Ctrl+click, and only a web or mail link does.
  void aLinkOpensOnControlClick() {
    // Only Ctrl+click opens a link, and only an https link is passed to the handler; a file link
    // is not, although a handler is registered for that scheme too.
    _show();
    _open({{QStringLiteral("Show"), lines(QString())}});
    _focusText();
    auto* html = new QMimeData;
    html->setHtml(QStringLiteral("<a href=\"https://example.org/news\">news</a> and <a href=\"file:///etc/passwd\">file</a>"));
    _pasteFromClipboard(html);
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    QTextEdit* edit = _page->textEdit();
    // The point 2 pixels right of the caret rectangle at a position, which lands on the character
    // after it.
    auto pointAt = [edit](int position) {
      QTextCursor at(edit->document());
      at.setPosition(position);
      return edit->cursorRect(at).center() + QPoint(2, 0);
    };
    // Position 1 is inside "news" (0 to 3); a plain click must open nothing.
    QTest::mouseClick(edit->viewport(), Qt::LeftButton, {}, pointAt(1));
    QVERIFY(catcher.opened.isEmpty());
    QTest::mouseClick(edit->viewport(), Qt::LeftButton, Qt::ControlModifier, pointAt(1));
    QCOMPARE(catcher.opened, QList<QUrl>{QUrl(QStringLiteral("https://example.org/news"))});
    // Position 11 falls inside "file" (9 to 12) of "news and file".
    QTest::mouseClick(edit->viewport(), Qt::LeftButton, Qt::ControlModifier, pointAt(11));
    QCOMPARE(catcher.opened.size(), 1);
    // The handlers are removed so that links in later tests do not reach a catcher that no longer
    // exists.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
  }

  // The text stands clear of the page's left edge at every width, and the room marks nothing unsaved.
  void theTextHasItsInnerMargin() {
    // Both widths in one test: the frame is deleted by hand before the next _show, and the
    // controller is replaced by the next _show. cleanup's delete of the null _frame then does
    // nothing.
    for (int width : {600, 1100}) {
      _show(width);
      _open({{QStringLiteral("Show"), lines(QStringLiteral("Good evening"))}});
      QTextEdit* edit = _page->textEdit();
      QTextCursor first(edit->document());
      // The left edge of the first character in page coordinates must be at least textMargin.
      const int x = edit->viewport()->mapTo(_page, edit->cursorRect(first).topLeft()).x();
      QVERIFY2(x >= EditorPage::textMargin, qPrintable(QString::number(x)));
      QVERIFY(!_page->dirtyIndicatorShown());
      delete _frame;
      _frame = nullptr;
    }
  }
};

// QTEST_MAIN creates the application and runs the private slots with init and cleanup around each;
// the .moc include is needed because both Q_OBJECT classes are declared in this .cpp.
QTEST_MAIN(TestEditorPage)
#include "tst_editor_page.moc"
