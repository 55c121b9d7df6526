/*
 * Drives EditorController through open, save, export, close and remote-device flows with a fake
 * picker, fake prompts and a fake link. It checks the resulting document, dirty flag, path, files
 * on disk and snackbar messages. SetUp installs the profile and fakes and empties the remote cache
 * directory before building the controller, and TearDown destroys the controller before removing
 * the fakes. Files are written into a per-test temporary directory, and answers to the picker and
 * to prompts are set before the call that asks for them.
 */
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSemaphore>
#include <QThreadPool>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include "core/fake_prompts.h"
#include "core/utils/fake_file_picker.h"
#include "core/utils/file_helper.h"
#include "core/utils/import_file.h"
#include "core/utils/rtf_helper.h"
#include "globals/controllers/app_logger.h"
#include "globals/controllers/app_profile.h"
#include "globals/controllers/global_controller.h"
#include "globals/models/universal_document.h"
#include "globals/models/universal_script.h"
#include "modules/editor/document_import.h"
#include "modules/editor/editor_controller.h"
#include "modules/editor/editor_remote_link.h"
#include "support/test_support.h"
#include "translations/app_translations.h"

namespace {
using TestSupport::readFile;
QByteArray readAll(const QString& path) { return readFile(path); }
// An ASSERT inside a void helper returns only from the helper; the calling test carries on.
void writeAll(const QString& path, const QByteArray& bytes) { ASSERT_TRUE(TestSupport::writeFile(path, bytes)); }

// A paired device that is connected, records what is sent and answers only when told.
class FakeLink : public EditorRemoteLink {
 public:
  // Set to false to play a link that is not connected; saveRequests keeps each payload so tests
  // can check what would go back to the device.
  bool connected = true;
  std::vector<Json> saveRequests;
  DocumentListener documentListener;
  bool isConnected() const override { return connected; }
  void requestDocument(DocumentListener listener) override { documentListener = std::move(listener); }
  void sendDocument(Json, SendListener) override {}
  void sendSaveRequest(Json payload) override { saveRequests.push_back(std::move(payload)); }
  void clearListeners() override { documentListener = {}; }
};

class EditorControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AppTranslations::setCurrentLocale(std::nullopt);
    GlobalController::resetStaticForTesting();
    auto profile = std::make_unique<AppProfile>();
    // The title appears in read errors, which call a bad native file "not a <title> document".
    profile->appTitle = QStringLiteral("Kestrivane");
    profile->encryptionKey = QStringLiteral("AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=");
    GlobalController::setAppProfile(std::move(profile));
    Prompts::setInstance(&prompts);
    FilePicker::setInstance(&picker);
    // Empties the remote cache so copies saved by an earlier test cannot already sit at a cached
    // path.
    QDir(FileHelper::getCacheRemoteDirectory()).removeRecursively();
    controller = std::make_unique<EditorController>(&global);
    controller->setRemoteLink(&link);
    controller->onInit();
  }
  void TearDown() override {
    controller.reset();
    FilePicker::setInstance(nullptr);
    Prompts::setInstance(nullptr);
    GlobalController::resetStaticForTesting();
  }
  QString file(const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    writeAll(path, bytes);
    return path;
  }
  void open(const QString& path) {
    picker.answer(path);
    QCoro::waitFor(controller->openDocument());
  }
  QStringList snackbarTexts() const {
    QStringList texts;
    for (const auto& s : prompts.snackbars()) texts << s.message;
    return texts;
  }
  // The shape a remote open receives: the peer's path under "/peer/docs/", the file name, and the
  // bytes in base64.
  Json payloadOf(const QString& name, const QByteArray& bytes) {
    return Json{{"path", toStd(QStringLiteral("/peer/docs/") + name)}, {"name", toStd(name)},
                {"bytes", bytes.toBase64().toStdString()}};
  }

  FakePrompts prompts;
  FakeFilePicker picker;
  FakeLink link;
  GlobalController global;
  QTemporaryDir dir;
  std::unique_ptr<EditorController> controller;
};
}  // namespace

TEST_F(EditorControllerTest, PlainTextOpensAsOneCleanScript) {
  open(file(QStringLiteral("talk.txt"), "Hello\nWorld"));
  UniversalDocument* document = controller->activeDocument();
  ASSERT_NE(document, nullptr);
  ASSERT_EQ(document->scripts.size(), 1u);
  EXPECT_EQ(document->scripts[0]->name, QStringLiteral("MyScript1"));
  // Plain text gets one script named "MyScript1", and the last line gains its line end, so
  // "Hello\nWorld" reads "Hello\nWorld\n".
  EXPECT_EQ(EditorController::plainTextOf(*document->scripts[0]), QStringLiteral("Hello\nWorld\n"));
  EXPECT_EQ(document->activeScriptIndex, 0);
  EXPECT_FALSE(controller->activeDocumentDirty());
  // No path is kept for an imported .txt, so a later save cannot overwrite it with native data.
  EXPECT_FALSE(controller->documentPath().has_value());
  // The first picker request is the open request, whose filter lists the four readable extensions.
  EXPECT_EQ(picker.requests()[0].open.extensions, QStringList({"kvnd", "rtf", "txt", "docx"}));

  // A save with no path becomes Save As, offering "MyDocument.kvnd"; answering nullopt cancels it
  // without any prompt.
  picker.answer(std::nullopt);
  QCoro::waitFor(controller->saveDocument());
  ASSERT_EQ(picker.requests().size(), 2u);
  EXPECT_EQ(picker.requests()[1].save.suggestedName, QStringLiteral("MyDocument.kvnd"));
  EXPECT_EQ(picker.requests()[1].save.title, QStringLiteral("editorFileDialogSaveAsTitle"));
  EXPECT_TRUE(prompts.prompts().empty());
}

TEST_F(EditorControllerTest, PlainTextWithCarriageReturnsOpensOneLinePerLine) {
  int round = 0;
  // CRLF and lone CR both give "One\nTwo\n\nFour\n": the empty third line is kept, and a trailing
  // CR ends "Four" without adding a line. The export then writes LF only.
  for (const QByteArray& text : {QByteArray("One\r\nTwo\r\n\r\nFour"), QByteArray("One\rTwo\r\rFour\r")}) {
    // Each round exports to its own file, so the second read cannot see the first round's output.
    const QString exported = dir.filePath(QStringLiteral("lines%1.txt").arg(++round));
    open(file(QStringLiteral("crlf.txt"), text));
    ASSERT_NE(controller->activeDocument(), nullptr);
    const UniversalScript& script = *controller->activeDocument()->scripts[0];
    EXPECT_EQ(EditorController::plainTextOf(script), QStringLiteral("One\nTwo\n\nFour\n")) << text.constData();
    picker.answer(exported);
    QCoro::waitFor(controller->exportDocument(QStringLiteral("txt")));
    EXPECT_EQ(readAll(exported), QByteArray("One\nTwo\n\nFour\n"));
  }
}

TEST_F(EditorControllerTest, CancellingTheDirtyQuestionChangesNothing) {
  const QString path = file(QStringLiteral("own.kvnd"), readAll(TestSupport::fixture("documents/hand_written.kvnd")));
  // Each operation would replace or close the open document. With cancel queued, each asks its
  // dirty question and changes nothing; loadDemoDocument asks the same question as openDocument.
  const std::pair<const char*, std::function<QCoro::Task<>()>> operations[] = {
      {"editorConfirmNewDocumentFromDirty", [&] { return controller->newDocument(); }},
      {"editorConfirmOpenDocumentFromDirty", [&] { return controller->openDocument(); }},
      {"editorConfirmOpenDocumentFromDirty", [&] { return controller->loadDemoDocument(); }},
      {"editorConfirmCloseDocumentFromDirty", [&] { return controller->closeDocument(); }},
  };
  open(path);
  ASSERT_NE(controller->activeDocument(), nullptr);
  // Set by hand because opening leaves the document clean.
  controller->setDocumentDirty(true);
  UniversalDocument* before = controller->activeDocument();
  for (const auto& [question, operation] : operations) {
    prompts.answer(FakePromptAnswer::press(QStringLiteral("cancel")));
    QCoro::waitFor(operation());
    EXPECT_EQ(prompts.prompts().back().message, QString::fromUtf8(question));
    EXPECT_EQ(controller->activeDocument(), before);
    EXPECT_EQ(controller->documentPath(), path);
    EXPECT_TRUE(controller->documentDirty());
  }
  // Four questions, one per operation, and only the picker request of the first open.
  EXPECT_EQ(prompts.prompts().size(), 4u);
  EXPECT_EQ(picker.requests().size(), 1u);  // the open picker was never shown again
}

TEST_F(EditorControllerTest, ReadErrorsKeepTheOpenDocumentAndNameTheFileAndTheReason) {
  // With a locale set, messages come out as English sentences; with none, as in SetUp, tests see
  // the message keys.
  AppTranslations::setCurrentLocale(QLocale(QLocale::English, QLocale::UnitedStates));
  // The logger writes to a file in the temporary directory, so the log can be read back below.
  GlobalController::setLoggerOutput(std::make_unique<LoggerOutput>(dir.filePath(QStringLiteral("test.log"))));
  GlobalController::loggerOutput()->initialize();
  GlobalController::setAppLogger(std::make_unique<AppLogger>(LoggerFilter{}, LoggerPrinter{}, GlobalController::loggerOutput()));
  open(file(QStringLiteral("talk.txt"), "Keep me"));
  UniversalDocument* before = controller->activeDocument();
  const QByteArray document = readAll(TestSupport::fixture("documents/hand_written.kvnd"));
  QFile large(dir.filePath(QStringLiteral("large.rtf")));
  // Sized one byte past RtfHelper::maxInputBytes, so the file is too large to read without writing
  // its content; the message states the limit as 64 MiB.
  ASSERT_TRUE(large.open(QIODevice::WriteOnly) && large.resize(RtfHelper::maxInputBytes + 1));  // sparse
  large.close();
  // Each case pairs a file with the reason its message must give. "{\rtf1 x}}" has one closing
  // brace too many, and maxLines + 1 newlines end one line more than allowed, with the limit
  // printed as "1,000,000".
  const std::pair<QString, QString> cases[] = {
      {file(QStringLiteral("broken.kvnd"), "{ not json"), QStringLiteral("is not a Kestrivane document")},
      {file(QStringLiteral("list.kvnd"), "[1, 2]"), QStringLiteral("is not a Kestrivane document")},
      {file(QStringLiteral("bad.txt"), "\xff\xfe"), QStringLiteral("is not UTF-8 text")},
      {file(QStringLiteral("word.docx"), "PK"), QStringLiteral("is a damaged Word document")},
      {file(QStringLiteral("rich.rtf"), "{\\rtf1 x}}"), QStringLiteral("is a damaged RTF file")},
      // Cut inside a two-byte character, or holding a NUL: refused, not read short.
      {file(QStringLiteral("cut.txt"), "caf\xc3"), QStringLiteral("is not UTF-8 text")},
      {file(QStringLiteral("nul.txt"), QByteArray("one\0two", 7)), QStringLiteral("is not UTF-8 text")},
      {file(QStringLiteral("cut.kvnd"), document + "\xe2\x82"), QStringLiteral("is not UTF-8 text")},
      {file(QStringLiteral("nul.kvnd"), document + QByteArray(1, '\0')), QStringLiteral("is not UTF-8 text")},
      {large.fileName(), QStringLiteral("is too large, the limit is 64 MiB")},
      {file(QStringLiteral("lines.txt"), QByteArray(ImportFile::maxLines + 1, '\n')),
       QStringLiteral("has too many lines, the limit is 1,000,000")},
  };
  // The snackbar names only the file name, while the log must hold the full path after
  // "_openDocument: ".
  for (const auto& [path, reason] : cases) {
    open(path);
    const QString name = QFileInfo(path).fileName();
    EXPECT_EQ(snackbarTexts().last(),
              QStringLiteral("Error while loading the document\nThe file: ") + name + QLatin1Char(' ') + reason);
    // The log names the whole location and what the reader found.
    EXPECT_TRUE(readAll(dir.filePath(QStringLiteral("test.log"))).contains(("_openDocument: " + path).toUtf8())) << name.toStdString();
  }
  // After eleven failed opens, the first document is still the active one and there is exactly one
  // snackbar per case.
  EXPECT_EQ(controller->activeDocument(), before);
  EXPECT_EQ(prompts.snackbars().size(), std::size(cases));
}

TEST_F(EditorControllerTest, ASlowImportOffersCancelAndCancellingKeepsTheOpenDocument) {
  open(file(QStringLiteral("talk.txt"), "Keep me"));
  UniversalDocument* before = controller->activeDocument();
  // The worker waits until the test lets it go: the import is as slow as the test wants.
  QSemaphore release;
  DocumentImport::setJobStartHookForTesting([&release] { release.acquire(); });
  // A delay of 0 shows the progress prompt at once, and the queued cancel answers it.
  controller->importProgressDelayMs = 0;
  prompts.answer(FakePromptAnswer::press(QStringLiteral("cancel")));
  open(file(QStringLiteral("speech.rtf"), "{\\rtf1 Never shown}"));
  ASSERT_EQ(prompts.prompts().size(), 1u);
  EXPECT_EQ(prompts.prompts()[0].kind, PromptKind::progress);
  EXPECT_EQ(prompts.prompts()[0].buttons, QStringList{QStringLiteral("cancel")});
  // The cancel closed the prompt, and open returned while the worker was still blocked.
  EXPECT_TRUE(prompts.prompts()[0].closed);
  EXPECT_EQ(controller->activeDocument(), before);
  EXPECT_TRUE(prompts.snackbars().empty()) << "a cancelled import is no error";

  // The work that goes on is dropped when it ends; the next import runs as usual.
  release.release();
  DocumentImport::setJobStartHookForTesting({});
  controller->importProgressDelayMs = DocumentImport::progressDelayMsDefault;
  // The hook is cleared and the delay restored before waiting for the pool. Deferred deletes are
  // then delivered, so whatever deleteLater left behind by the dropped job is gone before the next
  // open.
  QThreadPool::globalInstance()->waitForDone();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  open(file(QStringLiteral("next.rtf"), "{\\rtf1 Shown}"));
  ASSERT_NE(controller->activeDocument(), before);
  EXPECT_EQ(EditorController::plainTextOf(*controller->activeDocument()->scripts[0]), QStringLiteral("Shown\n"));
  EXPECT_EQ(prompts.prompts().size(), 1u) << "a quick import shows no progress";
}

// Save As with "copy" gets ".kvnd" appended. The saved bytes equal toText, and reading them back
// and writing them again gives the same bytes.
TEST_F(EditorControllerTest, SavedNativeFileReadsBackByteForByteAndSaveThenAsksNothing) {
  open(TestSupport::fixture("documents/hand_written.kvnd"));
  ASSERT_NE(controller->activeDocument(), nullptr);
  EXPECT_EQ(controller->documentPath(), TestSupport::fixture("documents/hand_written.kvnd"));
  controller->setDocumentDirty(true);

  const QString target = dir.filePath(QStringLiteral("copy.kvnd"));
  picker.answer(dir.filePath(QStringLiteral("copy")));
  QCoro::waitFor(controller->saveAsDocument());
  EXPECT_EQ(controller->documentPath(), target);
  EXPECT_FALSE(controller->activeDocumentDirty());
  const QByteArray saved = readAll(target);
  EXPECT_EQ(saved, controller->activeDocument()->toText());
  EXPECT_EQ(UniversalDocument::fromText(saved)->toText(), saved);

  // Counts taken so the next save can be shown to ask nothing: with a path known, save writes
  // straight there.
  const size_t pickerCount = picker.requests().size(), promptCount = prompts.prompts().size();
  controller->activeDocument()->scripts[0]->name = QStringLiteral("Renamed");
  controller->setDocumentDirty(true);
  QCoro::waitFor(controller->saveDocument());
  EXPECT_EQ(picker.requests().size(), pickerCount);
  EXPECT_EQ(prompts.prompts().size(), promptCount);
  // The new name, quoted in the file, shows the JSON was rewritten.
  EXPECT_TRUE(readAll(target).contains("\"Renamed\""));
  EXPECT_FALSE(controller->activeDocumentDirty());
}

TEST_F(EditorControllerTest, FailedWriteIsReportedAndLeavesTheOldFile) {
  const QString path = file(QStringLiteral("talk.kvnd"), readAll(TestSupport::fixture("documents/hand_written.kvnd")));
  const QByteArray old = readAll(path);
  open(path);
  ASSERT_NE(controller->activeDocument(), nullptr);
  controller->setDocumentDirty(true);
  {
    TestSupport::ReadOnlyFolder readOnly(dir.path());
    ASSERT_TRUE(readOnly.holds());
    QCoro::waitFor(controller->saveDocument());
  }
  // The write fails with fileDialogErrorSaveBecause, the old file stays byte for byte, and the
  // document stays dirty.
  EXPECT_EQ(snackbarTexts(), QStringList({"fileDialogErrorSaveBecause"}));
  EXPECT_EQ(readAll(path), old);
  EXPECT_TRUE(controller->activeDocumentDirty());
}

TEST_F(EditorControllerTest, ADocumentReadFromAFileItCannotWriteSaysSoOnSave) {
  const QByteArray document = readAll(TestSupport::fixture("documents/hand_written.kvnd"));
  // Such files arrive from another device (the open picker takes only the known extensions).
  for (const QString& name : {QStringLiteral("notes.json"), QStringLiteral("NOTES.KVND")}) {
    QCoro::waitFor(controller->openDocumentFromRemote(payloadOf(name, document)));
    ASSERT_NE(controller->activeDocument(), nullptr) << name.toStdString();
    ASSERT_TRUE(controller->documentPath().has_value());
    const QString path = *controller->documentPath();
    EXPECT_TRUE(path.endsWith(name));
    controller->setDocumentDirty(true);
    QCoro::waitFor(controller->saveDocument());
    EXPECT_EQ(snackbarTexts().back(), QStringLiteral("fileDialogErrorSave"));
    EXPECT_EQ(readAll(path), document);
    EXPECT_TRUE(controller->activeDocumentDirty());
    // Cleared before the next remote open replaces the document.
    controller->setDocumentDirty(false);
  }
}

TEST_F(EditorControllerTest, ConfirmLeaveAsksOnlyBeforeDroppingUnsavedWork) {
  // With nothing open, or with a fresh and unchanged document, confirmLeave returns true without
  // asking.
  EXPECT_TRUE(QCoro::waitFor(controller->confirmLeave()));
  QCoro::waitFor(controller->newDocument());
  EXPECT_TRUE(QCoro::waitFor(controller->confirmLeave()));
  EXPECT_TRUE(prompts.prompts().empty());
  // Marks the document dirty the way an edit in script 0 would. From then on, confirmLeave asks
  // the close question: cancel gives false, ok gives true.
  controller->onEditorDocumentChanged(controller->activeDocument()->scripts[0]->id, true);
  prompts.answer(FakePromptAnswer::press(QStringLiteral("cancel")));
  EXPECT_FALSE(QCoro::waitFor(controller->confirmLeave()));
  prompts.answer(FakePromptAnswer::press(QStringLiteral("ok")));
  EXPECT_TRUE(QCoro::waitFor(controller->confirmLeave()));
  ASSERT_EQ(prompts.prompts().size(), 2u);
  EXPECT_EQ(prompts.prompts()[0].message, QStringLiteral("editorConfirmCloseDocumentFromDirty"));
  EXPECT_NE(controller->activeDocument(), nullptr);  // asking drops nothing
}

TEST_F(EditorControllerTest, ExportWritesTheActiveScriptAndRemembersItsName) {
  open(file(QStringLiteral("talk.txt"), "One\nTwo"));
  picker.answer(dir.filePath(QStringLiteral("speech.txt")));
  QCoro::waitFor(controller->exportDocument(QStringLiteral("txt")));
  // Only the active script is written, with every line ended.
  EXPECT_EQ(readAll(dir.filePath(QStringLiteral("speech.txt"))), QByteArray("One\nTwo\n"));
  // The base name "speech" is remembered and offered with the new extension, "speech.rtf", on the
  // next export; export leaves documentPath unset.
  EXPECT_EQ(controller->lastExportBaseName(), QStringLiteral("speech"));
  EXPECT_FALSE(controller->documentPath().has_value());
  picker.answer(dir.filePath(QStringLiteral("speech.rtf")));
  QCoro::waitFor(controller->exportDocument(QStringLiteral("rtf")));
  EXPECT_EQ(picker.requests().back().save.suggestedName, QStringLiteral("speech.rtf"));
  // RTF output ends with \pard and then each line followed by \par.
  EXPECT_TRUE(readAll(dir.filePath(QStringLiteral("speech.rtf"))).endsWith("\\pard\nOne\\par\nTwo\\par\n}"));
  EXPECT_EQ(snackbarTexts().last(), QStringLiteral("fileDialogInfoSaved"));
  // linesOf splits on CRLF, CR and LF, and the final line end adds no empty line.
  EXPECT_EQ(EditorController::linesOf(QStringLiteral("a\r\nb\rc\n")), QStringList({"a", "b", "c"}));
}

TEST_F(EditorControllerTest, WordProcessorFilesImportAsOneCleanScript) {
  // Both word processor files import as one clean script with no path, checked by their first and
  // last lines.
  for (const char* name : {"office/office_source.rtf", "office/office_source.docx"}) {
    open(TestSupport::fixture(QString::fromLatin1(name)));
    UniversalDocument* document = controller->activeDocument();
    ASSERT_NE(document, nullptr) << name;
    ASSERT_EQ(document->scripts.size(), 1u);
    EXPECT_EQ(document->scripts[0]->name, QStringLiteral("MyScript1"));
    const QStringList lines = EditorController::linesOf(EditorController::plainTextOf(*document->scripts[0]));
    EXPECT_EQ(lines.first(), QStringLiteral("Good evening, this is the news.")) << name;
    EXPECT_EQ(lines.last(), QStringLiteral("Last line")) << name;
    EXPECT_FALSE(controller->activeDocumentDirty());
    EXPECT_FALSE(controller->documentPath().has_value());
  }
  EXPECT_TRUE(snackbarTexts().isEmpty());
}

TEST_F(EditorControllerTest, RtfAndDocxExportsOpenAgainWithTheSameLines) {
  auto native = UniversalDocument::empty(nullptr);
  // The ops hold accented and CJK letters, a character outside the BMP, leading spaces, an empty
  // line, a bookmark embed, a bold run, and braces and a backslash that RTF must escape.
  const Json ops = Json::array({Json{{"insert", "Intro \u00e9 \u65e5 \U0001F3AC\n  indented\n\n"}},
                                Json{{"insert", Json{{"bookmark", "{\"label\":\"Mark\",\"shortcutCommand\":null}"}}}},
                                Json{{"insert", "\nEnd "}, {"attributes", Json{{"bold", true}}}}, Json{{"insert", "{x}\\\n"}}});
  native->addScript(dumpJson(ops));
  native->activeScriptIndex = 0;
  open(file(QStringLiteral("show.kvnd"), native->toText()));
  ASSERT_NE(controller->activeDocument(), nullptr);
  const QString text = EditorController::plainTextOf(*controller->activeDocument()->scripts[0]);
  // The bookmark appears in plain text as U+FFFC; both exports must read back to exactly this
  // text.
  EXPECT_EQ(text, u"Intro \u00e9 \u65e5 \U0001F3AC\n  indented\n\n\uFFFC\nEnd {x}\\\n"_qs);
  for (const QString& extension : {QStringLiteral("rtf"), QStringLiteral("docx")}) {
    const QString exported = dir.filePath(QStringLiteral("export.") + extension);
    picker.answer(exported);
    QCoro::waitFor(controller->exportDocument(extension));
    ASSERT_TRUE(QFile::exists(exported)) << extension.toStdString();
    // Export does not move documentPath away from the native file.
    EXPECT_EQ(controller->documentPath(), dir.filePath(QStringLiteral("show.kvnd")));
    open(exported);
    EXPECT_EQ(EditorController::plainTextOf(*controller->activeDocument()->scripts[0]), text) << extension.toStdString();
    // Reopening the native file makes the next round export from it again, not from the file just
    // imported.
    open(dir.filePath(QStringLiteral("show.kvnd")));
  }
  // One saved message per export, and none from the opens.
  EXPECT_EQ(snackbarTexts(), QStringList(2, QStringLiteral("fileDialogInfoSaved")));
}

TEST_F(EditorControllerTest, RemoteTextIsNeverOverwrittenWithNativeJson) {
  // A .txt from the device opens, and remotePath remembers the peer's path.
  EXPECT_EQ(QCoro::waitFor(controller->openDocumentFromRemote(payloadOf(QStringLiteral("notes.txt"), "Hi"))), std::nullopt);
  ASSERT_NE(controller->activeDocument(), nullptr);
  EXPECT_EQ(controller->remotePath(), QStringLiteral("/peer/docs/notes.txt"));
  // Saving asks for a local .kvnd, and later saves go there, so no save request reaches the device
  // and its .txt is never overwritten with native JSON.
  picker.answer(dir.filePath(QStringLiteral("local.kvnd")));
  QCoro::waitFor(controller->saveDocument());
  EXPECT_EQ(controller->documentPath(), dir.filePath(QStringLiteral("local.kvnd")));
  QCoro::waitFor(controller->saveDocument());
  EXPECT_TRUE(link.saveRequests.empty());

  const QByteArray native = readAll(TestSupport::fixture("documents/hand_written.kvnd"));
  EXPECT_EQ(QCoro::waitFor(controller->openDocumentFromRemote(payloadOf(QStringLiteral("show.kvnd"), native))), std::nullopt);
  // A native file from the device is kept at remoteCachePath, and saving it sends one request
  // naming the peer's path.
  EXPECT_EQ(controller->documentPath(), controller->remoteCachePath());
  QCoro::waitFor(controller->saveDocument());
  ASSERT_EQ(link.saveRequests.size(), 1u);
  EXPECT_EQ(link.saveRequests[0]["path"], "/peer/docs/show.kvnd");
}

TEST_F(EditorControllerTest, CachedCopiesAreDeletedOnlyInsideTheCacheAndNotWhileOpened) {
  const QByteArray native = readAll(TestSupport::fixture("documents/hand_written.kvnd"));
  QCoro::waitFor(controller->openDocumentFromRemote(payloadOf(QStringLiteral("show.kvnd"), native)));
  const QString cached = *controller->remoteCachePath();
  EXPECT_TRUE(controller->isDocumentOpenedFromRemote(cached));
  // The same document again lands on the same copy, which is the one being opened.
  QCoro::waitFor(controller->openDocumentFromRemote(payloadOf(QStringLiteral("show.kvnd"), native)));
  EXPECT_TRUE(QFile::exists(cached));
  QCoro::waitFor(controller->closeDocument());
  EXPECT_FALSE(QFile::exists(cached));

  // Its path starts with the cache directory's path as a string, yet lies outside the cache, so
  // closing it must leave the file.
  const QString sibling = FileHelper::getCacheRemoteDirectory() + QStringLiteral("2");
  QDir().mkpath(sibling);
  const QString lookalike = QDir(sibling).filePath(QStringLiteral("show.kvnd"));
  writeAll(lookalike, native);
  EXPECT_FALSE(controller->isDocumentOpenedFromRemote(lookalike));
  open(lookalike);
  QCoro::waitFor(controller->closeDocument());
  EXPECT_TRUE(QFile::exists(lookalike));
  QDir(sibling).removeRecursively();
}

TEST_F(EditorControllerTest, ProgressClosesWhenTheHostIsLateOrTheLinkIsLost) {
  // With a 50 ms timeout and a 200 ms wait, the progress closes, the stored listener is cleared,
  // and "did not answer" is shown.
  controller->progressTimeoutMs = 50;
  QCoro::waitFor(controller->openHostDocument());
  EXPECT_EQ(prompts.openCount(), 1);
  QTest::qWait(200);
  EXPECT_EQ(prompts.openCount(), 0);
  EXPECT_FALSE(link.documentListener);
  EXPECT_EQ(snackbarTexts(), QStringList({"editorErrorHostDidNotAnswer"}));

  controller->progressTimeoutMs = 60000;
  // openHostDocument returns with its progress prompt open; a lost connection closes it at once.
  QCoro::waitFor(controller->openHostDocument());
  EXPECT_EQ(prompts.openCount(), 1);
  Q_EMIT link.connectionLost();
  EXPECT_EQ(prompts.openCount(), 0);
  EXPECT_EQ(snackbarTexts().last(), QStringLiteral("editorErrorHostDocumentNotConnected"));

  QCoro::waitFor(controller->openHostDocument());
  // A real answer closes the progress; a document from the host keeps no local path. The short
  // wait lets the answer's queued work run.
  link.documentListener(QString::fromUtf8(readAll(TestSupport::fixture("documents/hand_written.kvnd"))), 0, std::nullopt);
  QTest::qWait(20);
  EXPECT_EQ(prompts.openCount(), 0);
  ASSERT_NE(controller->activeDocument(), nullptr);
  EXPECT_FALSE(controller->documentPath().has_value());

  link.connected = false;
  // A link that is not connected is refused with the not-connected message.
  QCoro::waitFor(controller->openHostDocument());
  EXPECT_EQ(snackbarTexts().last(), QStringLiteral("editorErrorHostDocumentNotConnected"));
}

TEST_F(EditorControllerTest, BuiltInDocumentOpensAndStartsThePrompter) {
  int started = 0;
  // Counts starts, so a second start would show. Each start must hand over no cursor and a
  // one-script document.
  controller->prompterStarter = [&](const UniversalDocument& document, int offset) {
    ++started;
    EXPECT_EQ(offset, -1);
    EXPECT_EQ(document.scripts.size(), 1u);
  };
  QCoro::waitFor(controller->launchEaster());
  ASSERT_NE(controller->activeDocument(), nullptr);
  EXPECT_FALSE(controller->documentPath().has_value());
  // The prompter starts after a delay, which this 600 ms wait passes; launchEaster leaves no path.
  QTest::qWait(600);
  EXPECT_EQ(started, 1);

  // The built-in document is clean, so loading the demo asks no dirty question.
  QCoro::waitFor(controller->loadDemoDocument());
  EXPECT_NE(controller->activeDocument(), nullptr);
  EXPECT_TRUE(prompts.prompts().empty());
}
