// The editor as people use it: a table pasted from a web page, a line break pasted into the find
// field, a toolbar button and then the keyboard, a match near the find panel, a bookmark copied
// within its script. Everything goes through the screen in its frame inside a window.
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QMimeData>
#include <QScrollBar>
#include <QTabBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextEdit>
#include <QtTest>
#include "core/utils/docx_helper.h"
#include "core/utils/fake_file_picker.h"
#include "core/utils/logical_keys.h"
#include "core/utils/rtf_helper.h"
#include "core/widget_prompts.h"
#include "core/window_manager.h"
#include "globals/controllers/app_profile.h"
#include "globals/controllers/global_controller.h"
#include "globals/models/bookmark_embed.h"
#include "globals/models/bookmark_shortcut.h"
#include "globals/models/properties.h"
#include "globals/models/rich_text_codec.h"
#include "globals/models/universal_document.h"
#include "globals/models/universal_script.h"
#include "globals/widgets/material_color_picker.h"
#include "globals/widgets/slide_panel.h"
#include "modules/editor/editor_controller.h"
#include "modules/editor/editor_page.h"
#include "modules/editor/widgets/editor_document.h"
#include "modules/editor/widgets/popup_form_find_replace.h"
#include "modules/editor/widgets/toolbar_icon_button.h"
#include "modules/editor/widgets/toolbar_text_color_button.h"
#include "modules/prompter/script_layout.h"
#include "support/test_support.h"
#include "translations/app_translations.h"

namespace {
Json lines(const QString& text) { return Json::array({Json{{"insert", toStd(text + QLatin1Char('\n'))}}}); }

// What the prompter lays out of a script, line by line: its copy of the document is the native text.
QStringList promptedLines(const UniversalDocument& document) {
  auto copy = UniversalDocument::fromText(document.toText());
  ScriptLayoutInput in;
  in.document = copy.get();
  in.scriptIndex = *copy->activeScriptIndex;
  in.localViewSize = QSizeF(1280, 720);
  in.editorCursorOffset = 0;
  in.cueMarkerImageValidator = [](const QString& name) { return name; };
  const Json diag = ScriptLayout::diag(ScriptLayout::setupScript(in));
  QStringList out;
  for (const Json& line : diag["lines"]) out << fromStd(line["plainText"].get<std::string>()).chopped(1);
  return out;
}
}  // namespace

class TestEditorInRealUse : public QObject {
  Q_OBJECT

 private:
  QWidget* _window = nullptr;
  std::unique_ptr<WidgetPrompts> _prompts;
  FakeFilePicker _picker;
  QTemporaryDir _dir;
  std::unique_ptr<GlobalController> _global;
  std::unique_ptr<EditorController> _controller;
  QWidget* _frame = nullptr;
  EditorPage* _page = nullptr;

  void _open(const QList<std::pair<QString, Json>>& scripts) {
    _controller = std::make_unique<EditorController>(_global.get());
    _controller->onInit();
    _frame = EditorPage::createFramed(_controller.get());
    _page = _frame->findChild<EditorPage*>();
    _frame->setParent(_window);
    _frame->setGeometry(_window->rect());
    _frame->show();
    auto document = UniversalDocument::empty(Properties::defaults());
    for (const auto& [name, ops] : scripts) document->addScript(dumpJson(ops), name);
    document->activeScriptIndex = 0;
    const QString path = _dir.filePath(QStringLiteral("show.kvnd"));
    QVERIFY(TestSupport::writeFile(path, document->toText()));
    _picker.answer(path);
    QCoro::waitFor(_controller->openDocument());
    QTRY_VERIFY(_page->textEdit() && _page->textEdit()->hasFocus());
  }
  void _click(QWidget* w) {
    QVERIFY(w);
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
  }
  QString _text(int index = 0) const {
    return EditorController::plainTextOf(*_controller->activeDocument()->scripts[size_t(index)]);
  }
  // Keys go where a person's would: to the widget that has the keyboard.
  void _type(const QString& text) { QTest::keyClicks(QApplication::focusWidget(), text); }
  void _pasteFromClipboard(QMimeData* data) {
    QApplication::clipboard()->setMimeData(data);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);
  }
  QString _export(const QString& extension) {
    const QString path = _dir.filePath(QStringLiteral("export.") + extension);
    QFile::remove(path);
    _picker.answer(path);
    QCoro::waitFor(_controller->exportDocument(extension));
    return path;
  }
  void _openFindPanel() {
    _click(_page->activeDocumentView()->toolbarButton(QStringLiteral("findReplace")));
    QTRY_COMPARE(_page->findPanel()->status(), SlidePanelAnimation::Status::inView);
    QTRY_VERIFY(_page->findForm()->findField()->hasFocus());
  }
  void _find(const QString& text) {
    PopupFormFindReplace* form = _page->findForm();
    form->findField()->clear();
    // A line break survives only a paste into the field, as it does for a person.
    auto* data = new QMimeData;
    data->setText(text);
    QApplication::clipboard()->setMimeData(data);
    QTest::keyClick(form->findField(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(form->findField()->text(), text);
    _click(form->findButton());
  }

 private Q_SLOTS:
  void initTestCase() {
    QStandardPaths::setTestModeEnabled(true);
    AppTranslations::setCurrentLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    GlobalController::resetStaticForTesting();
    auto profile = std::make_unique<AppProfile>();
    profile->appTitle = QStringLiteral("Kestrivane");
    GlobalController::setAppProfile(std::move(profile));
    _window = new QWidget;
    _window->resize(1100, 720);
    _window->show();
    QVERIFY(QTest::qWaitForWindowActive(_window));
    WindowManager::instance().attach(_window);
    _prompts = std::make_unique<WidgetPrompts>(_window);
    Prompts::setInstance(_prompts.get());
    FilePicker::setInstance(&_picker);
  }

  void init() {
    _window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(_window));
    _global = std::make_unique<GlobalController>();
    _global->appSettings.properties = Properties::defaults();
  }

  void cleanup() {
    while (_prompts->openCount() > 0) _prompts->closeTop();
    delete _frame;
    _frame = nullptr;
    _page = nullptr;
    _controller.reset();
    _global.reset();
  }

  void cleanupTestCase() {
    FilePicker::setInstance(nullptr);
    Prompts::setInstance(nullptr);
    _prompts.reset();
    WindowManager::instance().attach(nullptr);
    delete _window;
    GlobalController::resetStaticForTesting();
  }

  // A table copied from a web page becomes its cells as lines, row by row; the find, the exports,
  // the native file and the prompter all read those same lines.
  void aPastedTableIsItsCellsAsLinesEverywhere() {
    _open({{QStringLiteral("Show"), lines(QStringLiteral("Intro\n"))}});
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
    _find(QStringLiteral("news\nat"));  // across the cell's own line break
    QCOMPARE(form->counterText(), QStringLiteral("1/1"));
    QCOMPARE(edit->textCursor().selectedText(), QStringLiteral("News\u2028at"));
    _find(QStringLiteral("order:\n"));  // the line that ended where the table began
    QCOMPARE(form->counterText(), QStringLiteral("1/1"));
    QTest::keyClicks(form->replaceField(), QStringLiteral("order: "));
    _click(form->replaceButton());
    QCOMPARE(EditorController::linesOf(_text())[1], QStringLiteral("Tonight's running order: Segment"));
    edit->undo();
    QCOMPARE(EditorController::linesOf(_text()), expected);

    QCOMPARE(TestSupport::readFile(_export(QStringLiteral("txt"))), (expected.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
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

  // After any toolbar button the keyboard still writes into the text, at the caret where it was.
  void typingGoesOnAfterEveryToolbarButton() {
    _open({{QStringLiteral("Show"), lines(QStringLiteral("Good evening"))}});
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
      QString expected = edit->toPlainText();
      expected.insert(edit->textCursor().position(), QLatin1Char('x'));
      _type(QStringLiteral("x"));
      QVERIFY2(edit->toPlainText() == expected, name);
    }
    // Bold then typing writes bold text; the arrow keys move the caret in the text.
    edit->moveCursor(QTextCursor::End);
    _click(view->toolbarButton(QStringLiteral("bold")));
    const bool bold = view->toolbarButton(QStringLiteral("bold"))->isChecked();
    _type(QStringLiteral("B"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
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
    QVERIFY(edit->toPlainText().endsWith(QStringLiteral("<rB")));
  }

  // The selected match never hides under the find panel, further down the script or on its first line.
  void aMatchScrollsClearOfTheFindPanel() {
    Json ops = Json::array();
    for (int i = 0; i < 120; ++i) {
      ops.push_back(Json{{"insert", toStd(i == 0 || i == 70 ? QStringLiteral("needle %1").arg(i) : QStringLiteral("line %1").arg(i))}});
      ops.push_back(Json{{"insert", "\n"}, {"attributes", Json{{"align", "right"}}}});
    }
    _open({{QStringLiteral("Show"), ops}});
    ScriptTextEdit* edit = _page->activeDocumentView()->textEdit();
    _openFindPanel();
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
    Json ops = Json::array();
    ops.push_back(Json{{"insert", "Top\n"}});
    ops.push_back(Json{{"insert", BookmarkEmbed::blockEmbed(QStringLiteral("Weather"),
                                                            BookmarkShortcut::keyboard(LogicalKeys::fromQtKey(Qt::Key_W)))}});
    ops.push_back(Json{{"insert", "\nEnd\n"}});
    _open({{QStringLiteral("Show"), ops}, {QStringLiteral("Other"), lines(QStringLiteral("Other"))}});
    EditorDocument* view = _page->activeDocumentView();
    QTextEdit* edit = view->textEdit();
    QTextCursor line = edit->textCursor();
    line.setPosition(4);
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
    QTest::keyClick(other, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(BookmarkEmbed::formatTitle(_page->activeDocumentView()->bookmarks().value(0).data), QStringLiteral("(W) Weather"));
  }
};

QTEST_MAIN(TestEditorInRealUse)
#include "tst_editor_in_real_use.moc"
