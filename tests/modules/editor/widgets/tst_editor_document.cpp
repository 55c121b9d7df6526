// A script's view as a person edits it: a bookmark keeps its line of its own whichever way text
// comes near it, the unsaved mark and Undo tell the truth after an open or an import, and text
// pasted from outside arrives as the lines a script holds, a paragraph of megabytes in pieces.
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <QTextLayout>
#include <QtTest>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include "core/fake_prompts.h"
#include "core/utils/fake_file_picker.h"
#include "core/utils/logical_keys.h"
#include "globals/controllers/app_profile.h"
#include "globals/controllers/global_controller.h"
#include "globals/models/bookmark_embed.h"
#include "globals/models/bookmark_shortcut.h"
#include "globals/models/properties.h"
#include "globals/models/rich_text_codec.h"
#include "globals/models/soft_line_ends.h"
#include "globals/models/universal_document.h"
#include "globals/models/universal_script.h"
#include "modules/editor/document_import.h"
#include "modules/editor/editor_controller.h"
#include "modules/editor/editor_page.h"
#include "modules/editor/models/find_replace.h"
#include "modules/editor/widgets/editor_document.h"
#include "modules/editor/widgets/toolbar_icon_button.h"
#include "modules/prompter/script_layout.h"
#include "support/long_lines.h"
#include "support/test_support.h"
#include "translations/app_translations.h"

namespace {
// "Top", a bookmark on a line of its own, "End".
Json bookmarkedOps() {
  Json ops = Json::array();
  ops.push_back(Json{{"insert", "Top\n"}});
  ops.push_back(Json{{"insert", BookmarkEmbed::blockEmbed(QStringLiteral("Weather"),
                                                          BookmarkShortcut::keyboard(LogicalKeys::fromQtKey(Qt::Key_W)))}});
  ops.push_back(Json{{"insert", "\nEnd\n"}});
  return ops;
}

// What the prompter makes of the script as it is stored: its bookmarks, and its lines with each
// bookmark's line left empty.
std::pair<std::vector<BookmarkOffset>, QStringList> prompted(const QTextDocument& content) {
  const auto stored = RichTextCodec::toDocument(RichTextCodec::toOperations(content));
  std::vector<BookmarkOffset> bookmarks;
  const auto laidOut = ScriptLayout::copyForLayout(*stored, 0, bookmarks);
  SoftLineEnds::join(*laidOut);  // a long line, held in pieces, read as the one line it is
  return {bookmarks, laidOut->toPlainText().split(QChar::ParagraphSeparator).join(QLatin1Char('\n')).split(QLatin1Char('\n'))};
}

// Ends the run when a step on the UI thread, which no limit of Qt Test can cut short, goes on
// longer than ms: a step that would take minutes fails instead of holding the run.
class Watchdog {
 public:
  Watchdog(int ms, const char* what)
      : _thread([this, ms, what] {
          std::unique_lock lock(_mutex);
          if (!_done.wait_for(lock, std::chrono::milliseconds(ms), [this] { return _finished; })) {
            std::fprintf(stderr, "%s was still running after %d ms\n", what, ms);
            std::_Exit(EXIT_FAILURE);
          }
        }) {}
  ~Watchdog() {
    {
      const std::lock_guard lock(_mutex);
      _finished = true;
    }
    _done.notify_one();
    _thread.join();
  }

 private:
  std::mutex _mutex;
  std::condition_variable _done;
  bool _finished = false;
  std::thread _thread;  // last: started once the rest is there
};

std::shared_ptr<UniversalScript> scriptOf(const Json& ops) {
  auto script = std::make_shared<UniversalScript>(QStringLiteral("Show"), Properties::defaults(), nullptr, dumpJson(ops));
  script->document()->setModified(false);
  return script;
}
}  // namespace

class TestEditorDocument : public QObject {
  Q_OBJECT

  std::shared_ptr<UniversalScript> _script;
  std::unique_ptr<EditorDocument> _view;

  ScriptTextEdit* _show(const Json& ops) {
    _script = scriptOf(ops);
    _view = std::make_unique<EditorDocument>(0, nullptr, _script);
    _view->resize(700, 500);
    _view->show();
    if (!QTest::qWaitForWindowExposed(_view.get())) return nullptr;
    _view->textEdit()->setFocus();
    return _view->textEdit();
  }
  static void _caret(QTextEdit* edit, int position) {
    QTextCursor cursor = edit->textCursor();
    cursor.setPosition(position);
    edit->setTextCursor(cursor);
  }
  static void _paste(QTextEdit* edit, QMimeData* data) {
    QApplication::clipboard()->setMimeData(data);
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
  }

 private Q_SLOTS:
  void initTestCase() {
    QStandardPaths::setTestModeEnabled(true);
    AppTranslations::setCurrentLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    GlobalController::resetStaticForTesting();
    GlobalController::setAppProfile(std::make_unique<AppProfile>());
  }
  void cleanup() {
    _view.reset();
    _script.reset();
  }
  void cleanupTestCase() { GlobalController::resetStaticForTesting(); }

  // Every way text can reach a bookmark's line; positions in "Top\n\uFFFC\nEnd".
  void aBookmarkKeepsItsLine_data() {
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QStringList>("lines");  // as the prompter lays them out, the bookmark's empty
    QTest::newRow("Delete at the end of the line above") << "delete" << QStringList{"Top", "", "End"};
    QTest::newRow("Backspace at the start of the line below") << "backspace" << QStringList{"Top", "", "End"};
    QTest::newRow("Replace All of a text ending in a line end") << "replaceAll" << QStringList{"Top ", "", "End"};
    QTest::newRow("typing in front of the card") << "typeBefore" << QStringList{"Top", "a", "", "End"};
    QTest::newRow("Tab right after the card") << "tabAfter" << QStringList{"Top", "", "\t", "End"};
    QTest::newRow("an input method's text after the card") << "inputMethodAfter" << QStringList{"Top", "", "\u00e9", "End"};
    QTest::newRow("a paste after the card") << "pasteAfter" << QStringList{"Top", "", "one", "two", "End"};
  }
  void aBookmarkKeepsItsLine() {
    QFETCH(QString, edit);
    QFETCH(QStringList, lines);
    ScriptTextEdit* text = _show(bookmarkedOps());
    QVERIFY(text);
    QTextDocument* doc = text->document();
    const QString before = doc->toPlainText();
    if (edit == QLatin1String("delete")) {
      _caret(text, 3);
      QTest::keyClick(text, Qt::Key_Delete);
    } else if (edit == QLatin1String("backspace")) {
      _caret(text, 6);
      QTest::keyClick(text, Qt::Key_Backspace);
    } else if (edit == QLatin1String("replaceAll")) {
      QCOMPARE(FindReplace::replaceAll(*doc, QStringLiteral("Top\n"), QStringLiteral("Top ")), 1);
    } else if (edit == QLatin1String("typeBefore")) {
      _caret(text, 4);
      QTest::keyClicks(text, QStringLiteral("a"));
    } else if (edit == QLatin1String("tabAfter")) {
      _caret(text, 5);
      QTest::keyClick(text, Qt::Key_Tab);
    } else if (edit == QLatin1String("inputMethodAfter")) {
      _caret(text, 5);
      QInputMethodEvent compose(QStringLiteral("e"), {});
      QApplication::sendEvent(text, &compose);
      QInputMethodEvent commit;
      commit.setCommitString(QStringLiteral("\u00e9"));
      QApplication::sendEvent(text, &commit);
    } else {
      _caret(text, 5);
      auto* data = new QMimeData;
      data->setText(QStringLiteral("one\ntwo"));
      _paste(text, data);
    }
    const auto [bookmarks, laidOut] = prompted(*doc);
    QCOMPARE(laidOut, lines);
    QCOMPARE(bookmarks.size(), size_t(1));
    QCOMPARE(BookmarkEmbed::getLabel(bookmarks[0].bookmarkData), QStringLiteral("Weather"));
    QCOMPARE(_view->bookmarks().size(), 1);
    // One undo step takes the edit back whole, move and all; a key that would change nothing
    // leaves no step at all.
    if (doc->isUndoAvailable()) doc->undo();
    QCOMPARE(doc->toPlainText(), before);
    QVERIFY(!doc->isModified());
    QVERIFY(!doc->isUndoAvailable());
  }

  // Typed on in front of a card, the text stays on its own line rather than one line a key.
  void typingGoesOnInFrontOfACard() {
    ScriptTextEdit* text = _show(bookmarkedOps());
    QVERIFY(text);
    _caret(text, 4);
    QTest::keyClicks(text, QStringLiteral("Intro"));
    QTest::keyClick(text, Qt::Key_Return);
    QTest::keyClicks(text, QStringLiteral("More"));
    QCOMPARE(prompted(*text->document()).second, QStringList({"Top", "Intro", "More", "", "End"}));
  }

  // A bookmark added where an emptied piece of a long line starts stands on its own line in the
  // stored script, and the rest of the long line stays one line.
  void aBookmarkInAnEmptiedPieceOfALongLineStandsAlone() {
    QString line;
    for (int i = 0; line.size() < 3 * SoftLineEnds::longLineLength; ++i) line += QString::asprintf("w%05d ", i);
    line.chop(1);
    ScriptTextEdit* text = _show(Json::array({Json{{"insert", toStd(line + QLatin1Char('\n'))}}}));
    QVERIFY(text);
    QTextDocument* doc = text->document();
    const QTextBlock second = doc->begin().next();
    QVERIFY(SoftLineEnds::continuesLine(second));
    const int from = second.position(), to = second.position() + second.length() - 1;
    QTextCursor piece(doc);
    piece.setPosition(from);
    piece.setPosition(to, QTextCursor::KeepAnchor);
    text->setTextCursor(piece);
    QTest::keyClick(text, Qt::Key_Delete);
    _view->insertBookmark(QStringLiteral("Mid"), std::nullopt, from);
    const auto [bookmarks, lines] = prompted(*doc);
    QCOMPARE(bookmarks.size(), size_t(1));
    QCOMPARE(BookmarkEmbed::getLabel(bookmarks[0].bookmarkData), QStringLiteral("Mid"));
    QCOMPARE(lines, QStringList({line.left(from), QString(), line.mid(to)}));
  }

  // Opened through the controller into the editor page: one key, one Undo, and the script is as
  // opened, unmarked, with nothing more to undo.
  void openThenTypeThenOneUndoClearsTheMark() {
    QTemporaryDir dir;
    auto document = UniversalDocument::empty(Properties::defaults());
    document->addScript(dumpJson(Json::array({Json{{"insert", "Good evening\n"}}})), QStringLiteral("Opening"));
    document->activeScriptIndex = 0;
    const QString path = dir.filePath(QStringLiteral("show.kvnd"));
    QVERIFY(TestSupport::writeFile(path, document->toText()));
    FakePrompts prompts;
    FakeFilePicker picker;
    Prompts::setInstance(&prompts);
    FilePicker::setInstance(&picker);
    {
      GlobalController global;
      global.appSettings.properties = Properties::defaults();
      EditorController controller(&global);
      controller.onInit();
      EditorPage page(&controller);
      page.resize(900, 600);
      page.show();
      picker.answer(path);
      QCoro::waitFor(controller.openDocument());
      QTRY_VERIFY(page.textEdit() && page.activeDocumentView());
      ToolbarIconButton* undo = page.activeDocumentView()->toolbarButton(QStringLiteral("undo"));
      QVERIFY(!undo->isEnabled());
      QVERIFY(!controller.activeDocumentDirty());
      QTextEdit* edit = page.textEdit();
      edit->moveCursor(QTextCursor::End);
      QTest::keyClicks(edit, QStringLiteral("!"));
      QVERIFY(controller.activeDocumentDirty());
      QTest::mouseClick(undo, Qt::LeftButton);
      QCOMPARE(EditorController::plainTextOf(*controller.activeDocument()->scripts[0]), QStringLiteral("Good evening\n"));
      QVERIFY(!controller.activeDocumentDirty());
      QVERIFY(!undo->isEnabled());
      controller.onClose();
    }
    FilePicker::setInstance(nullptr);
    Prompts::setInstance(nullptr);
  }

  // An imported text has no history: nothing to undo, nothing marked.
  void anImportHasNothingToUndo() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("talk.txt"));
    QVERIFY(TestSupport::writeFile(path, "Good evening\nand welcome\n"));
    ImportedContent content = DocumentImport::build(path, QStringLiteral("txt"), nullptr, nullptr, QFont());
    QVERIFY(content.document);
    QVERIFY(!content.document->isUndoAvailable());
    QVERIFY(!content.document->isModified());
    _script = std::make_shared<UniversalScript>(QStringLiteral("talk"), Properties::defaults(), std::move(content.document),
                                                content.operations);
    _view = std::make_unique<EditorDocument>(0, nullptr, _script);
    QVERIFY(!_script->document()->isUndoAvailable());
    QVERIFY(!_view->toolbarButton(QStringLiteral("undo"))->isEnabled());
  }

  // Pasted from outside, as plain text or rich text: the script's lines, in one undo step.
  void aPasteIsTheLinesAScriptHolds_data() {
    QTest::addColumn<bool>("html");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("expected");  // the script's text after the paste into "Top\n"
    QTest::newRow("plain text with every kind of line end and controls")
        << false << QStringLiteral("a\u2028b\u2029c\rd\r\ne\u0085f\u000Bg\u0001h\u007Fi\tj") << "a\nb\nc\nd\ne\nf\nghi\tjTop\n";
    QTest::newRow("a table inside a table's cell")
        << true << QStringLiteral("<table><tr><td>A</td><td><table><tr><td>In1</td><td>In2</td></tr></table></td></tr></table>")
        << "\nA\nIn1\nIn2\nTop\n";
    QTest::newRow("rich text with line breaks and controls")
        << true << QStringLiteral("<p>one<br>two<br/>th\u0001r\u007Fee</p><pre>four\u2028five\tsix\u2029seven\u000Beight</pre>")
        << "one\ntwo\nthree\nfour\nfive\tsix\nseven\neightTop\n";
  }
  void aPasteIsTheLinesAScriptHolds() {
    QFETCH(bool, html);
    QFETCH(QString, pasted);
    QFETCH(QString, expected);
    ScriptTextEdit* text = _show(Json::array({Json{{"insert", "Top\n"}}}));
    QVERIFY(text);
    auto* data = new QMimeData;
    if (html) data->setHtml(pasted);
    else data->setText(pasted);
    _paste(text, data);
    QCOMPARE(EditorController::plainTextOf(*_script), expected);
    QTextDocument* doc = text->document();
    QVERIFY(doc->rootFrame()->childFrames().isEmpty());
    // No line holds a line end of its own or a control: the text component lays such a line out whole.
    auto endsOrControl = [](QChar c) {
      const char16_t u = c.unicode();
      return (u < 0x20 && u != '\t') || u == 0x7F || u == 0x85 || u == 0x2028 || u == 0x2029;
    };
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
      const QString line = block.text();
      QVERIFY2(std::none_of(line.begin(), line.end(), endsOrControl), qPrintable(line));
    }
    doc->undo();
    QCOMPARE(EditorController::plainTextOf(*_script), QStringLiteral("Top\n"));
    QVERIFY(!doc->isModified());
    QVERIFY(!doc->isUndoAvailable());
  }

  // A pasted paragraph far longer than the text component lays out quickly is held in pieces, as
  // an opened one is, and stays one line in the stored script and through undo.
  void aPastedLongParagraphIsHeldInPieces() {
    QString paragraph;
    for (int i = 0; paragraph.size() < 4 * SoftLineEnds::longLineLength; ++i) paragraph += QString::asprintf("p%05d ", i);
    paragraph.chop(1);
    ScriptTextEdit* text = _show(Json::array({Json{{"insert", "Top\n"}}}));
    QVERIFY(text);
    text->moveCursor(QTextCursor::End);
    auto* data = new QMimeData;
    data->setText(paragraph);
    _paste(text, data);
    QTextDocument* doc = text->document();
    QVERIFY(doc->blockCount() > 4);
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next())
      QVERIFY(block.length() <= SoftLineEnds::longLineLength);
    QCOMPARE(EditorController::plainTextOf(*_script), QStringLiteral("Top") + paragraph + QLatin1Char('\n'));
    QTest::keyClicks(text, QStringLiteral(" end"));
    QCOMPARE(EditorController::plainTextOf(*_script), QStringLiteral("Top") + paragraph + QStringLiteral(" end\n"));
    while (doc->isUndoAvailable()) doc->undo();
    QCOMPARE(EditorController::plainTextOf(*_script), QStringLiteral("Top\n"));
    QVERIFY(!doc->isModified());
  }

  // A pasted line without a blank (one word of megabytes, or Chinese) is cut at characters of its
  // own, each shown at the end of its piece, so it reads the same on screen as in the script. Keys
  // at a piece's end act on the character shown there, and a click leaves it shown.
  void aPastedLineWithoutBlanksIsShownWhole() {
    const QString line(4 * SoftLineEnds::longLineLength, QLatin1Char('x'));
    ScriptTextEdit* text = _show(Json::array({Json{{"insert", "Top\n"}}}));
    QVERIFY(text);
    text->moveCursor(QTextCursor::End);
    auto* data = new QMimeData;
    data->setText(line);
    _paste(text, data);
    QTextDocument* doc = text->document();
    QCOMPARE(EditorController::plainTextOf(*_script), QStringLiteral("Top") + line + QLatin1Char('\n'));
    QVERIFY(doc->blockCount() > 4);
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next())
      QVERIFY(block.length() <= SoftLineEnds::longLineLength + 1);
    const QTextBlock first = doc->begin();
    QVERIFY(SoftLineEnds::continuesLine(first.next()));
    QCOMPARE(first.layout()->preeditAreaText(), QStringLiteral("x"));
    const int end = first.position() + first.length() - 1;

    // End on the piece's last row stops in front of the character shown there; what is typed goes there.
    _caret(text, end - 2);
    QTest::keyClick(text, Qt::Key_End);
    QCOMPARE(text->textCursor().position(), end);
    QTest::keyClick(text, Qt::Key_A);
    const int at = end - 3;  // in the line, after "Top"
    QCOMPARE(EditorController::plainTextOf(*_script),
             QStringLiteral("Top") + line.left(at) + QLatin1Char('a') + line.mid(at) + QLatin1Char('\n'));
    QCOMPARE(doc->begin().layout()->preeditAreaPosition(), doc->begin().length() - 1);
    QCOMPARE(doc->begin().layout()->preeditAreaText(), QStringLiteral("x"));

    // A click on the piece ends what the layout holds for an input method there, which shows the character.
    _caret(text, 5);
    QTest::mouseClick(text->viewport(), Qt::LeftButton, {}, text->cursorRect().center() + QPoint(1, 0));
    QTRY_COMPARE(doc->begin().layout()->preeditAreaText(), QStringLiteral("x"));

    // Backspace at the start of the next piece takes the character shown before it.
    _caret(text, doc->begin().next().position());
    QTest::keyClick(text, Qt::Key_Backspace);
    QCOMPARE(EditorController::plainTextOf(*_script),
             QStringLiteral("Top") + line.left(at) + QLatin1Char('a') + line.mid(at + 1) + QLatin1Char('\n'));
    const QTextBlock joined = doc->begin();
    QCOMPARE(joined.layout()->preeditAreaPosition(), joined.length() - 1);

    while (doc->isUndoAvailable()) doc->undo();
    QCOMPARE(EditorController::plainTextOf(*_script), QStringLiteral("Top\n"));
    QVERIFY(doc->begin().layout()->preeditAreaText().isEmpty());
  }

  // A seeded walk of keys and clicks near the ends of the pieces of a long line whose characters are
  // each of several units, where a piece's end lies inside a character. Keys that mean the same
  // whatever the rows (a character to the left or right, with Shift or not, Delete, Backspace, a
  // letter) leave the line, the caret and the selection as they leave the line held whole in a plain
  // text component beside it. After every step the caret and the selection's ends lie between
  // characters, no half of a pair of surrogates is left alone, and each piece shows at its end the
  // unit its line end stands for. Undone, the line is as it was.
  void keysAtPieceEndsTakeWholeCharacters_data() {
    QTest::addColumn<QString>("characters");
    for (const LongLines::Kind& kind : LongLines::kinds()) QTest::newRow(kind.name) << kind.characters;
    QTest::newRow("one word") << QStringLiteral("x");
  }
  void keysAtPieceEndsTakeWholeCharacters() {
    QFETCH(QString, characters);
    const QString line =
        LongLines::line({"", characters}, SoftLineEnds::longLineLength + 3 * SoftLineEnds::pieceLength);
    ScriptTextEdit* text = _show(Json::array({Json{{"insert", toStd(line + QLatin1Char('\n'))}}}));
    QVERIFY(text);
    QTextDocument* doc = text->document();
    QTextEdit whole;
    whole.setPlainText(line);
    whole.resize(700, 500);
    whole.show();
    QVERIFY(QTest::qWaitForWindowExposed(&whole));
    const auto joined = [this] { return EditorController::plainTextOf(*_script).chopped(1); };
    const auto place = [](QTextEdit* edit, int anchor, int position) {
      QTextCursor cursor(edit->document());
      cursor.setPosition(anchor);
      cursor.setPosition(position, QTextCursor::KeepAnchor);
      edit->setTextCursor(cursor);
    };
    const auto follow = [&] {
      if (whole.toPlainText() != joined()) whole.setPlainText(joined());
      place(&whole, text->textCursor().anchor(), text->textCursor().position());
    };
    struct Key {
      const char* name;
      Qt::Key key;
      Qt::KeyboardModifiers modifiers;
      bool same;  // means the same on the line held whole
    };
    const Key keys[] = {
        {"Right", Qt::Key_Right, Qt::NoModifier, true},        {"Left", Qt::Key_Left, Qt::NoModifier, true},
        {"Shift+Right", Qt::Key_Right, Qt::ShiftModifier, true}, {"Shift+Left", Qt::Key_Left, Qt::ShiftModifier, true},
        {"Delete", Qt::Key_Delete, Qt::NoModifier, true},      {"Backspace", Qt::Key_Backspace, Qt::NoModifier, true},
        {"a letter", Qt::Key_Z, Qt::NoModifier, true},          {"End", Qt::Key_End, Qt::NoModifier, false},
        {"Shift+End", Qt::Key_End, Qt::ShiftModifier, false},   {"Home", Qt::Key_Home, Qt::NoModifier, false},
        {"Ctrl+Right", Qt::Key_Right, Qt::ControlModifier, false},
        {"Ctrl+Left", Qt::Key_Left, Qt::ControlModifier, false},
        {"Up", Qt::Key_Up, Qt::NoModifier, false},             {"Down", Qt::Key_Down, Qt::NoModifier, false},
    };
    // Keys that delete a word or the rest of a row, which in a line without blanks is the rest of a
    // piece: now and then only, so that the line keeps its pieces.
    const Key sweeping[] = {
        {"Ctrl+Delete", Qt::Key_Delete, Qt::ControlModifier, false},
        {"Ctrl+Backspace", Qt::Key_Backspace, Qt::ControlModifier, false},
        {"Ctrl+K", Qt::Key_K, Qt::ControlModifier, false},
    };
    quint32 seed = 4343;
    const auto next = [&seed](int n) {
      seed = seed * 1664525u + 1013904223u;
      return int((seed >> 8) % quint32(n));
    };
    // A piece's end itself, or a place between characters a few units either side of one, as a
    // click or a key would leave the caret (never inside a character).
    const auto nearAnEnd = [&] {
      std::vector<int> ends;
      for (QTextBlock block = doc->begin(); block.isValid(); block = block.next())
        if (SoftLineEnds::continuesLine(block.next())) ends.push_back(block.position() + block.length() - 1);
      const int end = ends.empty() ? doc->characterCount() / 2 : ends[size_t(next(int(ends.size())))];
      if (!ends.empty() && next(3) == 0) return end;
      QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, joined());
      characters.setPosition(std::clamp(end + next(13) - 6, 0, doc->characterCount() - 1));
      if (!characters.isAtBoundary()) characters.toPreviousBoundary();
      return int(characters.position());
    };
    for (int step = 0; step < 160; ++step) {
      QString did;
      const int choice = next(10);
      if (choice < 3) {
        const int position = nearAnEnd();
        const int anchor = next(4) ? position : nearAnEnd();
        place(text, anchor, position);
        did = QStringLiteral("placed at %1 from %2").arg(position).arg(anchor);
        follow();
      } else if (choice < 4) {
        QTextCursor target(doc);
        target.setPosition(nearAnEnd());
        text->setTextCursor(target);
        text->ensureCursorVisible();
        const QPoint point = text->cursorRect(target).center() + QPoint(next(30) - 10, 0);
        QTest::mouseClick(text->viewport(), Qt::LeftButton, {}, point);
        QCoreApplication::processEvents();
        did = QStringLiteral("clicked");
        follow();
      } else {
        const Key& key =
            next(30) ? keys[size_t(next(int(std::size(keys))))] : sweeping[size_t(next(int(std::size(sweeping))))];
        const bool same = key.same;
        QTest::keyClick(text, key.key, key.modifiers);
        if (same) QTest::keyClick(&whole, key.key, key.modifiers);
        QCoreApplication::processEvents();
        did = QString::fromLatin1(key.name);
        if (same) {
          QCOMPARE(joined(), whole.toPlainText());
          QCOMPARE(text->textCursor().position(), whole.textCursor().position());
          QCOMPARE(text->textCursor().anchor(), whole.textCursor().anchor());
        } else {
          follow();
        }
      }
      const QTextCursor caret = text->textCursor();
      const auto where = [&](const char* what, int at) {
        return QStringLiteral("step %1 (%2): %3 at %4").arg(step).arg(did, QString::fromLatin1(what)).arg(at);
      };
      QVERIFY2(!SoftLineEnds::insideCharacter(*doc, caret.position()) && !SoftLineEnds::insideCharacter(*doc, caret.anchor()),
               qPrintable(where("the caret lies inside a character", caret.position())));
      const QString now = joined();
      for (const int at : {caret.position(), caret.anchor()})
        QVERIFY2(at == 0 || at >= now.size() || !(now.at(at - 1).isHighSurrogate() && now.at(at).isLowSurrogate()),
                 qPrintable(where("the caret or the selection's end splits a pair", at)));
      for (qsizetype i = 0; i < now.size(); ++i) {
        const bool alone = (now.at(i).isHighSurrogate() && (i + 1 == now.size() || !now.at(i + 1).isLowSurrogate())) ||
                           (now.at(i).isLowSurrogate() && (i == 0 || !now.at(i - 1).isHighSurrogate()));
        QVERIFY2(!alone, qPrintable(where("half of a pair alone", int(i))));
      }
      for (QTextBlock block = doc->begin(); block.next().isValid(); block = block.next()) {
        const QChar end = SoftLineEnds::endOf(block);
        const QString shown = end == QLatin1Char(' ') || end == QLatin1Char('\n') ? QString() : QString(end);
        QVERIFY2(block.layout()->preeditAreaText() == shown,
                 qPrintable(where("the piece does not show its end", block.position())));
      }
    }
    while (doc->isUndoAvailable()) doc->undo();
    QCOMPARE(joined(), line);
  }

  // Hundreds of thousands of pasted lines go in as one undo step within seconds: the text layout,
  // which lays out what an edit brings before the edit returns, lays them out after it in slices.
  void aPasteOfManyLinesIsOneStep() {
    constexpr int count = 450000;
    QString lines;
    lines.reserve(count * 12);
    for (int i = 0; i < count; ++i) lines += QStringLiteral("line %1\n").arg(i);
    ScriptTextEdit* text = _show(Json::array({Json{{"insert", "Top\n"}}}));
    QVERIFY(text);
    text->moveCursor(QTextCursor::End);
    auto* data = new QMimeData;
    data->setText(lines);
    {
      const Watchdog limit(60000, "A paste of 450,000 lines");
      _paste(text, data);
      QCoreApplication::processEvents();
    }
    QTextDocument* doc = text->document();
    QCOMPARE(doc->blockCount(), count + 1);
    QCOMPARE(EditorController::plainTextOf(*_script), QStringLiteral("Top") + lines + QLatin1Char('\n'));
    QCOMPARE(text->textCursor().position(), doc->characterCount() - 1);
    {
      const Watchdog limit(60000, "The undo of a paste of 450,000 lines");
      doc->undo();
    }
    QCOMPARE(EditorController::plainTextOf(*_script), QStringLiteral("Top\n"));
    QVERIFY(!doc->isUndoAvailable());
  }

  // The caret a paste of many lines leaves is shown once the layout reaches it.
  void aPasteOfManyLinesShowsItsCaret() {
    QString lines;
    for (int i = 0; i <= 2 * ScriptTextEdit::manyPastedLines; ++i) lines += QStringLiteral("line %1\n").arg(i);
    ScriptTextEdit* text = _show(Json::array({Json{{"insert", "Top\n"}}}));
    QVERIFY(text);
    auto* data = new QMimeData;
    data->setText(lines + QStringLiteral("last"));
    _paste(text, data);
    QCOMPARE(text->textCursor().block().text(), QStringLiteral("lastTop"));
    QTRY_VERIFY(text->verticalScrollBar()->value() > 0 && text->viewport()->rect().contains(text->cursorRect().center()));
  }
};

QTEST_MAIN(TestEditorDocument)
#include "tst_editor_document.moc"
