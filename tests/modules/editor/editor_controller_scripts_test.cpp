// The editor controller's scripts, find and replace and prompter hand-off, with scripted prompts.
#include <gtest/gtest.h>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextTable>
#include <QTimer>
#include <functional>
#include "core/async.h"
#include "core/fake_prompts.h"
#include "core/utils/misc_helper.h"
#include "core/utils/fake_file_picker.h"
#include "globals/controllers/app_profile.h"
#include "globals/controllers/global_controller.h"
#include "globals/models/properties.h"
#include "globals/models/universal_document.h"
#include "globals/models/universal_script.h"
#include "modules/editor/editor_controller.h"
#include "modules/editor/editor_remote_link.h"
#include "support/test_support.h"
#include "translations/app_translations.h"

namespace {
// Plays the paired device. It is always connected and ignores sent documents and save requests,
// but keeps the last requestDocument listener so a test can answer later as the host would.
// clearListeners drops that listener.
class HostLink : public EditorRemoteLink {
 public:
  DocumentListener documentListener;
  bool isConnected() const override { return true; }
  void requestDocument(DocumentListener listener) override { documentListener = std::move(listener); }
  void sendDocument(Json, SendListener) override {}
  void sendSaveRequest(Json) override {}
  void clearListeners() override { documentListener = {}; }
};

// What prompterStarter received: the document as toText bytes and the offset, which the tests
// expect to be -1 when no cursor is handed over.
struct Started {
  QByteArray document;
  int offset;
};

// Turns the event loop until done holds.
void waitUntil(const std::function<bool()>& done) { EXPECT_TRUE(QTest::qWaitFor(done, 60000)); }

// Turns the event loop until timers of these delays, each started as the one before fires, have all
// fired: the controller's delayed steps of the same delays, started before them, have run by then.
void waitPastSteps(QList<int> delays) {
  // Owns the timers, so a timer still pending when waitUntil gives up is destroyed with it instead
  // of firing into a finished frame.
  QObject context;
  bool done = false;
  // Each call pops one delay and arms a timer that calls next again. For {100, 200}, the 100 ms
  // timer fires, then the 200 ms timer is armed; when that one fires the list is empty and done
  // turns true.
  std::function<void()> next = [&] {
    if (delays.isEmpty()) {
      done = true;
      return;
    }
    // The timer gets a copy of next, whose captures still refer to this frame's delays, context
    // and done.
    QTimer::singleShot(delays.takeFirst(), &context, next);
  };
  next();
  waitUntil([&] { return done; });
}

class EditorScriptsTest : public ::testing::Test {
 protected:
  // The statics are reset and the fakes and profile installed before the controller is built, so
  // every prompt and picker request it makes is answered by the fakes.
  void SetUp() override {
    AppTranslations::setCurrentLocale(std::nullopt);
    GlobalController::resetStaticForTesting();
    GlobalController::setAppProfile(std::make_unique<AppProfile>());
    Prompts::setInstance(&prompts);
    FilePicker::setInstance(&picker);
    global.appSettings.properties = Properties::defaults();
    controller = std::make_unique<EditorController>(&global);
    controller->setRemoteLink(&link);
    controller->onInit();
    // Records what would be shown instead of opening a prompter, so tests can check the document
    // and the cursor offset handed over.
    controller->prompterStarter = [this](const UniversalDocument& document, int offset) {
      started.push_back({document.toText(), offset});
    };
  }
  // The editors go first because they show documents of the controller's scripts, and the
  // controller is destroyed next. The singletons are then cleared so no later test meets these
  // fakes.
  void TearDown() override {
    editors.clear();
    controller.reset();
    FilePicker::setInstance(nullptr);
    Prompts::setInstance(nullptr);
    GlobalController::resetStaticForTesting();
  }
  // Opens a native document whose scripts hold these texts, named A, B, C ...
  void openScripts(const QStringList& texts) {
    // Each script gets one insert op whose text ends in a newline, and names run from 'A', so the
    // third script is "C". The file is opened through the fake picker and openDocument, the same
    // path a user's open takes.
    auto document = UniversalDocument::empty(Properties::defaults());
    for (int i = 0; i < texts.size(); ++i)
      document->addScript(dumpJson(Json::array({Json{{"insert", toStd(texts[i] + QLatin1Char('\n'))}}})),
                          QString(QChar('A' + i)));
    // Makes the first script the active one once opened.
    document->activeScriptIndex = 0;
    const QString path = dir.filePath(QStringLiteral("scripts.kvnd"));
    ASSERT_TRUE(TestSupport::writeFile(path, document->toText()));
    picker.answer(path);
    QCoro::waitFor(controller->openDocument());
    ASSERT_NE(controller->activeDocument(), nullptr);
  }
  // The views a screen would build: one editor per script, registered under its index.
  void registerEditors() {
    // Drops earlier editors, so after another openScripts the indices refer to the new document's
    // scripts.
    editors.clear();
    const auto& scripts = controller->activeDocument()->scripts;
    for (size_t i = 0; i < scripts.size(); ++i) {
      editors.push_back(std::make_unique<QTextEdit>());
      editors.back()->setDocument(scripts[i]->document());
      controller->registerEditorDocumentController(int(i), editors.back().get());
    }
  }
  QStringList names() const {
    QStringList list;
    for (const auto& s : controller->activeDocument()->scripts) list << s->name;
    return list;
  }
  // Only valid after registerEditors has built an editor for that index.
  QString selected(int index) const { return editors[size_t(index)]->textCursor().selectedText(); }
  QString text(int index) const { return controller->activeDocument()->scripts[size_t(index)]->document()->toPlainText(); }
  QStringList snackbars() const {
    QStringList texts;
    for (const auto& s : prompts.snackbars()) texts << s.message;
    return texts;
  }

  // The fakes, link and global settings are declared before controller, so even without TearDown
  // they outlive it.
  FakePrompts prompts;
  FakeFilePicker picker;
  HostLink link;
  GlobalController global;
  QTemporaryDir dir;
  std::unique_ptr<EditorController> controller;
  std::vector<std::unique_ptr<QTextEdit>> editors;
  std::vector<Started> started;
};
}  // namespace

TEST_F(EditorScriptsTest, TheFirstScriptIsAddedWithoutAQuestionAndLaterOnesProposeAName) {
  // The first newDocument makes one script, asks nothing and leaves the document clean.
  QCoro::waitFor(controller->newDocument());
  EXPECT_EQ(names(), QStringList{"MyScript1"});
  EXPECT_TRUE(prompts.prompts().empty());
  EXPECT_FALSE(controller->activeDocumentDirty());

  // The answer is set before the call so that the input prompt addScript opens receives it;
  // "MyScript2" is only the offered text, replaced by "Weather".
  prompts.answer(FakePromptAnswer::press(QStringLiteral("ok"), QStringLiteral("Weather")));
  QCoro::waitFor(controller->addScript());
  ASSERT_EQ(prompts.prompts().size(), 1u);
  EXPECT_EQ(prompts.prompts()[0].kind, PromptKind::input);
  EXPECT_EQ(prompts.prompts()[0].title, QStringLiteral("dialogAddScriptTitle"));
  EXPECT_EQ(prompts.prompts()[0].initialText, QStringLiteral("MyScript2"));
  EXPECT_EQ(names(), QStringList({"MyScript1", "Weather"}));
  EXPECT_TRUE(controller->documentDirty());
  EXPECT_EQ(controller->tabController()->length(), 2);
  // The new tab is selected once the tabs have moved.
  EXPECT_EQ(controller->activeDocument()->activeScriptIndex, 0);
  waitUntil([this] { return controller->activeDocument()->activeScriptIndex == 1; });

  // A cancelled name prompt adds nothing, so two scripts remain.
  prompts.answer(FakePromptAnswer::press(QStringLiteral("cancel")));
  QCoro::waitFor(controller->addScript());
  EXPECT_EQ(names().size(), 2);

  // An empty name is the generated one.
  prompts.answer(FakePromptAnswer::press(QStringLiteral("ok"), QString()));
  // The prompt offers the active script's current name, "Weather"; the generated name of the
  // second script is "MyScript2".
  QCoro::waitFor(controller->renameScript());
  EXPECT_EQ(prompts.prompts().back().initialText, QStringLiteral("Weather"));
  EXPECT_EQ(names(), QStringList({"MyScript1", "MyScript2"}));
}

TEST_F(EditorScriptsTest, RemovingAScriptSelectsItsNeighbour) {
  // count is the number of scripts opened, active the tab selected before removal, left the names
  // expected afterwards, and index the expected active index, none once the last script is gone.
  struct Case {
    int count;
    int active;
    QStringList left;
    std::optional<int> index;
  };
  // Removing C while it is active from A, B, C leaves index 1 (B). Removing B from the middle
  // leaves index 1, now C. Removing A leaves index 0, now B. Removing the only script leaves no
  // active index.
  for (const Case& c : {Case{3, 2, {"A", "B"}, 1}, Case{3, 1, {"A", "C"}, 1}, Case{3, 0, {"B", "C"}, 0},
                        Case{1, 0, {}, std::nullopt}}) {
    QStringList texts;
    for (int i = 0; i < c.count; ++i) texts << QStringLiteral("text");
    openScripts(texts);
    // Selects the tab the way the tab bar would; removeScript acts on the selected script.
    controller->tabController()->animateTo(c.active);
    prompts.answer(FakePromptAnswer::press(QStringLiteral("ok")));
    QCoro::waitFor(controller->removeScript());
    EXPECT_EQ(prompts.prompts().back().message, QStringLiteral("dialogRemoveScriptTitle"));
    waitUntil([&] { return names() == c.left; });
    EXPECT_EQ(names(), c.left) << c.count << " " << c.active;
    EXPECT_EQ(controller->activeDocument()->activeScriptIndex, c.index) << c.count << " " << c.active;
    EXPECT_EQ(controller->tabController()->length(), c.left.size());
    EXPECT_TRUE(controller->documentDirty());
    // Set for the next round: the removal left the document dirty, so the next openScripts asks
    // the dirty question, and this ok lets it go on.
    prompts.answer(FakePromptAnswer::press(QStringLiteral("ok")));
  }
}

TEST_F(EditorScriptsTest, DelayedStepsDoNothingOnceAnotherDocumentIsOpen) {
  openScripts({"one", "two", "three"});
  prompts.answer(FakePromptAnswer::press(QStringLiteral("ok")));
  // The removal is confirmed, but the step that applies it is still pending on a timer.
  QCoro::waitFor(controller->removeScript());
  // Before the removal lands, another document replaces this one.
  QCoro::waitFor(controller->newDocument());
  // Once a 300 ms timer started now has fired, the removal's delayed step has had its turn; the
  // new document keeping its one script shows that the step left it alone.
  waitPastSteps({300});
  EXPECT_EQ(names(), QStringList{"MyScript1"});

  // The prompter is started on a document that openScripts then replaces. Its sync back, which
  // would select script 1 and put the cursor at 3 after delays of 100 and 200 ms, must leave the
  // new document untouched.
  controller->startPrompter(controller->activeDocument());
  registerEditors();
  openScripts({"other", "document"});
  registerEditors();
  controller->syncFromPrompter(1, 3);
  waitPastSteps({100, 200});
  EXPECT_EQ(controller->activeDocument()->activeScriptIndex, 0);
  EXPECT_EQ(editors[1]->textCursor().position(), 0);
}

TEST_F(EditorScriptsTest, ThePrompterGetsTheCursorOnlyWhenItIsSynchronised) {
  // No document and a document without scripts each give one snackbar and start nothing.
  controller->startPrompter(nullptr);
  auto empty = UniversalDocument::empty(Properties::defaults());
  controller->startPrompter(empty.get());
  EXPECT_EQ(snackbars(), QStringList({"editorErrorDocumentNotOpened", "editorStartPrompterErrorNoScript"}));
  EXPECT_TRUE(started.empty());

  openScripts({"Good evening and welcome"});
  registerEditors();
  // The selection runs from anchor 12 back to position 5. With the sync setting off, -1 is handed
  // over; once the setting is on, the anchor 12 is sent, and an explicit offset of 3 is passed as
  // given.
  QTextCursor cursor = editors[0]->textCursor();
  cursor.setPosition(12);
  cursor.setPosition(5, QTextCursor::KeepAnchor);
  editors[0]->setTextCursor(cursor);
  controller->startPrompter(controller->activeDocument());
  global.appSettings.syncEditorCursorWithPrompter = true;
  controller->startPrompter(controller->activeDocument());
  controller->startPrompter(controller->activeDocument(), 3);
  ASSERT_EQ(started.size(), 3u);
  EXPECT_EQ(started[0].offset, -1);
  EXPECT_EQ(started[1].offset, 12);  // the selection's base
  EXPECT_EQ(started[2].offset, 3);
  EXPECT_EQ(started[1].document, controller->activeDocument()->toText());

  // Closing the prompter shows that script with the cursor where the reading stopped.
  controller->syncFromPrompter(0, 8);
  waitUntil([this] { return editors[0]->textCursor().position() == 8; });
  EXPECT_EQ(editors[0]->textCursor().position(), 8);
  EXPECT_FALSE(editors[0]->textCursor().hasSelection());
}

TEST_F(EditorScriptsTest, TheHostsDocumentStartsThePrompterWithTheHostsCursor) {
  // With the display override on, the host's script reaches the prompter with the app's
  // properties, so its font size reads 99 in what was sent.
  global.appSettings.syncEditorCursorWithPrompter = true;
  global.appSettings.overridePrompterDisplay = true;
  global.appSettings.properties->setPrompterFontSize(99.0);
  openScripts({"local"});
  auto host = UniversalDocument::empty(Properties::defaults());
  host->addScript(std::nullopt, QStringLiteral("Host script"));
  host->activeScriptIndex = 0;

  // startPrompterOnHost leaves a progress prompt open while it waits for the listener HostLink
  // keeps; calling that listener plays the host's answer.
  QCoro::waitFor(controller->startPrompterOnHost());
  ASSERT_TRUE(link.documentListener);
  // The answer closes every overlay, not only its own progress dialog.
  spawn([]() -> QCoro::Task<> { co_await MiscHelper::showConfirmDialog(QStringLiteral("Another question")); }());
  ASSERT_EQ(prompts.openCount(), 2);
  // The host sends its document with cursor 4, and that offset is the one the prompter gets.
  link.documentListener(QString::fromUtf8(host->toText()), 4, std::nullopt);
  EXPECT_EQ(prompts.openCount(), 0);
  waitUntil([this] { return !started.empty(); });
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0].offset, 4);
  auto sent = UniversalDocument::fromText(started[0].document);
  EXPECT_EQ(sent->scripts[0]->name, QStringLiteral("Host script"));
  EXPECT_EQ(sent->scripts[0]->properties->prompterFontSize().value, 99.0);
  EXPECT_EQ(names(), QStringList{"A"});  // the local document stays

  QCoro::waitFor(controller->startPrompterOnHost());
  // An answer without a document starts no prompter; its error snackbar appears only after the
  // event loop runs, hence the wait on the newest message.
  link.documentListener(std::nullopt, -1, std::nullopt);
  waitUntil([this] { return snackbars().size() > 0 && snackbars().last() == QStringLiteral("editorErrorHostDocumentNotOpened"); });
  EXPECT_EQ(snackbars().last(), QStringLiteral("editorErrorHostDocumentNotOpened"));
  EXPECT_EQ(started.size(), 1u);
}

TEST_F(EditorScriptsTest, FindCountsCyclesAndSelectsWithoutTheFocus) {
  // In "The theme\nthe end", "the" matches regardless of case at 0, 4 inside "theme", and 10 just
  // after the newline at 9. The signal's arguments read as: panel shown, number of matches,
  // current index.
  openScripts({"The theme\nthe end"});
  registerEditors();
  QSignalSpy shown(controller.get(), &EditorController::findStateChanged);
  controller->formFindReplaceFindText(QStringLiteral("the"), 0);
  EXPECT_EQ(controller->findResults(), QList<int>({0, 4, 10}));
  EXPECT_EQ(shown.last(), QVariantList({true, 3, 0}));
  EXPECT_EQ(selected(0), QStringLiteral("The"));
  // The same text found again moves the current match from 0 to 1 instead of restarting.
  controller->formFindReplaceFindText(QStringLiteral("the"), 0);  // Find again: the next match
  EXPECT_EQ(shown.last(), QVariantList({true, 3, 1}));
  controller->formFindReplaceCycleResults(2, true);  // next after the last wraps
  EXPECT_EQ(shown.last(), QVariantList({true, 3, 0}));
  controller->formFindReplaceCycleResults(0, false);  // previous before the first wraps
  EXPECT_EQ(shown.last(), QVariantList({true, 3, 2}));
  EXPECT_EQ(selected(0), QStringLiteral("the"));
  // A search with no match still keeps the panel shown, with count 0 and index 0.
  controller->formFindReplaceFindText(QStringLiteral("none"), 2);
  EXPECT_EQ(shown.last(), QVariantList({true, 0, 0}));
  // An editor taking the focus, or another tab, resets the search.
  controller->editorDocumentFocusListener(true);
  // Focus hides the panel by sending false as the first argument and empties the search text.
  EXPECT_EQ(shown.last(), QVariantList({false, 0, 0}));
  EXPECT_TRUE(controller->findText().isEmpty());
}

TEST_F(EditorScriptsTest, ReplaceSelectsTheFirstRemainingMatchAndNeverReplacesStaleText) {
  openScripts({"The theme\nthe end"});
  registerEditors();
  QSignalSpy shown(controller.get(), &EditorController::findStateChanged);
  controller->formFindReplaceFindText(QStringLiteral("the"), 0);
  // Replacing match 1, the "the" at 4, gives "The Ame\nthe end". The matches left are at 0 and 8,
  // so the count is 2 and the first remaining match, at 0, is selected.
  controller->formFindReplaceReplaceText(QStringLiteral("A"), 1);
  EXPECT_EQ(text(0), QStringLiteral("The Ame\nthe end"));
  EXPECT_EQ(shown.last(), QVariantList({true, 2, 0}));
  EXPECT_EQ(editors[0]->textCursor().selectionStart(), 0);

  controller->formFindReplaceFindText(QStringLiteral("end"), 0);
  // In "The Ame\nthe end" the "end" starts at 12; after the undo, the same word sits at 14.
  ASSERT_EQ(controller->findResults(), QList<int>{12});
  // An undo from the toolbar moves the text after the search.
  controller->activeDocument()->scripts[0]->document()->undo();
  ASSERT_EQ(text(0), QStringLiteral("The theme\nthe end"));
  // The stored result 12 no longer points at "end", so nothing is replaced; the search runs again
  // and selects the match at 14.
  controller->formFindReplaceReplaceText(QStringLiteral("close"), 0);
  EXPECT_EQ(text(0), QStringLiteral("The theme\nthe end"));
  EXPECT_EQ(controller->findResults(), QList<int>{14});
  EXPECT_EQ(selected(0), QStringLiteral("end"));
}

TEST_F(EditorScriptsTest, ReplaceAllEndsAndIsOneUndoStep) {
  openScripts({"A banana\nand a cat"});
  registerEditors();
  QSignalSpy shown(controller.get(), &EditorController::findStateChanged);
  // "A banana\nand a cat" holds seven a's, the capital included, and each becomes "aa". The count
  // then drops to 0, and one undo restores the whole text, so all the replacements form a single
  // undo step.
  controller->formFindReplaceFindText(QStringLiteral("a"), 0);
  controller->formFindReplaceReplaceAllText(QStringLiteral("aa"));
  EXPECT_EQ(text(0), QStringLiteral("aa baanaanaa\naand aa caat"));
  EXPECT_EQ(shown.last(), QVariantList({true, 0, 0}));
  controller->activeDocument()->scripts[0]->document()->undo();
  EXPECT_EQ(text(0), QStringLiteral("A banana\nand a cat"));

  controller->formFindReplaceFindText(QStringLiteral("an"), 0);
  // An empty replacement deletes each match: "banana" loses "an" at 1 and 3 and becomes "ba", and
  // "and" becomes "d".
  controller->formFindReplaceReplaceAllText(QString());
  EXPECT_EQ(text(0), QStringLiteral("A ba\nd a cat"));
}

TEST_F(EditorScriptsTest, FindWithALineBreakBesideATableSelectsItsMatch) {
  openScripts({"before"});
  registerEditors();
  QTextDocument* document = controller->activeDocument()->scripts[0]->document();
  QTextCursor cursor(document);
  cursor.movePosition(QTextCursor::End);
  // The table is inserted at the end, so the block holding "before" ends where the table begins.
  cursor.insertTable(1, 2)->cellAt(0, 0).firstCursorPosition().insertText(QStringLiteral("cell"));
  QSignalSpy shown(controller.get(), &EditorController::findStateChanged);
  // A line break pasted into the find field, at the line that ends where the table begins.
  controller->formFindReplaceFindText(QStringLiteral("before\n"), 0);
  EXPECT_EQ(controller->findResults(), QList<int>{0});
  EXPECT_EQ(shown.last(), QVariantList({true, 1, 0}));
  EXPECT_EQ(editors[0]->textCursor().selectionStart(), 0);
  // Replacing that match with "after\n" keeps the block boundary before the table.
  controller->formFindReplaceReplaceText(QStringLiteral("after\n"), 0);
  EXPECT_TRUE(text(0).startsWith(QStringLiteral("after\n")));
}

TEST_F(EditorScriptsTest, ReplaceAllWithAGrowingReplacementReplacesEachMatchOnce) {
  // "ab" matches at 1 and 5, so "aabb\nab" becomes "abbaab\nbbaa". The new text holds "ab" again
  // at 0 and 4, and those are not replaced, so each original match is replaced once and one undo
  // restores it all.
  openScripts({"aabb\nab"});
  registerEditors();
  QSignalSpy shown(controller.get(), &EditorController::findStateChanged);
  controller->formFindReplaceFindText(QStringLiteral("ab"), 0);
  controller->formFindReplaceReplaceAllText(QStringLiteral("bbaa"));
  EXPECT_EQ(text(0), QStringLiteral("abbaab\nbbaa"));
  EXPECT_EQ(shown.last(), QVariantList({true, 0, 0}));
  controller->activeDocument()->scripts[0]->document()->undo();
  EXPECT_EQ(text(0), QStringLiteral("aabb\nab"));
}
