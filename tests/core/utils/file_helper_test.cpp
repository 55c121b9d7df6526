/*
 * Google Test cases that pin down what FileHelper and StorageLocation must do: splitting, joining
 * and showing Android document URIs and plain paths, checking names, folders and MIME types,
 * driving the open and save pickers, saving with snackbar reports, moving files as JSON payloads
 * into the received-documents cache, and reading with size, type and UTF-8 checks. Tests built on
 * FileHelperTest get fake prompts and a fake picker installed as singletons in SetUp and removed
 * in TearDown. Each call's effects are then read back from what the fakes recorded and from the
 * files on disk.
 */
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <sys/stat.h>
#include "core/utils/load_error.h"
#include "core/fake_prompts.h"
#include "core/utils/fake_file_picker.h"
#include "core/utils/file_helper.h"
#include "globals/controllers/app_profile.h"
#include "globals/controllers/global_controller.h"
#include "support/test_support.h"
#include "translations/app_translations.h"

namespace {
using TestSupport::readFile;
// Short wrappers for whole-file reads and writes. ASSERT_TRUE inside the void writeAll returns
// only from writeAll, so a failed write is reported but the calling test keeps running.
QByteArray readAll(const QString& path) { return readFile(path); }
void writeAll(const QString& path, const QByteArray& bytes) { ASSERT_TRUE(TestSupport::writeFile(path, bytes)); }

// The LoadError the task ends with (QCoro::waitFor would lose it), or none.
std::optional<LoadError> loadErrorOf(QCoro::Task<FileContent> task) {
  auto probe = [](QCoro::Task<FileContent> inner) -> QCoro::Task<std::optional<LoadError>> {
    try {
      co_await std::move(inner);
    } catch (const LoadError& e) {
      co_return e;
    }
    co_return std::nullopt;
  };
  return QCoro::waitFor(probe(std::move(task)));
}

// True when the task ends by throwing any std::exception, as TestSupport::failsWith judges it;
// tests use this where the exact error type does not matter.
template <typename T>
bool throws(QCoro::Task<T> task) { return TestSupport::failsWith<std::exception>(std::move(task)); }

class FileHelperTest : public ::testing::Test {
 protected:
  // With no locale set, snackbars carry their message keys rather than translated text, which is
  // what most tests compare against. The profile title set here is what the cache folder name is
  // built from. Deleting that folder last lets each test start with an empty cache, and the exact
  // entryList check in the payload test relies on this.
  void SetUp() override {
    AppTranslations::setCurrentLocale(std::nullopt);
    GlobalController::resetStaticForTesting();
    auto profile = std::make_unique<AppProfile>();
    profile->appTitle = QStringLiteral("Kestrivane Remote");
    GlobalController::setAppProfile(std::move(profile));
    Prompts::setInstance(&prompts);
    FilePicker::setInstance(&picker);
    QDir(QDir(GlobalController::documentsFolder()).filePath(QStringLiteral(".kestrivaneremote_cache_remote"))).removeRecursively();
  }
  // Undoes SetUp and any platform override a test made. The fake instances are members of this
  // fixture, so the singleton pointers must be cleared before the fixture is destroyed.
  void TearDown() override {
    FileHelper::setPlatformForTesting(std::nullopt);
    FilePicker::setInstance(nullptr);
    Prompts::setInstance(nullptr);
    GlobalController::resetStaticForTesting();
  }
  // Message of every recorded snackbar, in the order they were shown.
  QStringList snackbarTexts() const {
    QStringList texts;
    for (const auto& s : prompts.snackbars()) texts << s.message;
    return texts;
  }

  FakePrompts prompts;
  FakeFilePicker picker;
  // A fresh temporary folder per test, removed with the fixture.
  QTemporaryDir dir;
};
}  // namespace

TEST(StorageLocationText, TellsUrisFromPaths) {
  const std::pair<const char*, bool> cases[] = {
      {"content://com.android.externalstorage.documents/document/primary%3Aa.txt", true},
      {"CONTENT://COM.ANDROID.providers.downloads.documents/document/12", true},
      {"content://com.example.files/a.txt", false},
      {"/home/me/content://com.android.x", false},
      {"", false},
  };
  for (const auto& [location, saf] : cases) EXPECT_EQ(StorageLocation::isSafPath(QString::fromUtf8(location)), saf) << location;
}

// Document URIs split at the last encoded separator "%2F" and paths at the last '/'. For example
// "primary%3ADownload%2Fnotes.txt" gives folder "…primary%3ADownload" and name "notes.txt". The
// friendly form shows the decoded document path ("%20" becomes a space). "/show.kvnd" keeps "/" as
// its folder, and joining folder and name must give back the exact input.
TEST(StorageLocationText, SplitsJoinsAndShowsLocations) {
  struct Case {
    const char *location, *folder, *name, *friendly;
  };
  const Case cases[] = {
      {"content://com.android.externalstorage.documents/document/primary%3ADownload%2Fnotes.txt",
       "content://com.android.externalstorage.documents/document/primary%3ADownload", "notes.txt", "Download/notes.txt"},
      {"content://com.android.externalstorage.documents/tree/primary%3ADownload%2Fsub%2Fa%20b.kvnd",
       "content://com.android.externalstorage.documents/tree/primary%3ADownload%2Fsub", "a b.kvnd", "Download/sub/a b.kvnd"},
      {"/home/me/Documents/show.kvnd", "/home/me/Documents", "show.kvnd", "/home/me/Documents/show.kvnd"},
      {"/show.kvnd", "/", "show.kvnd", "/show.kvnd"},
  };
  for (const Case& c : cases) {
    const auto [folder, name] = FileHelper::getFilePathAndName(QString::fromUtf8(c.location));
    EXPECT_EQ(folder, QString::fromUtf8(c.folder)) << c.location;
    EXPECT_EQ(name, QString::fromUtf8(c.name)) << c.location;
    EXPECT_EQ(FileHelper::getFriendlyFullPathOrUri(QString::fromUtf8(c.location)), QString::fromUtf8(c.friendly));
    EXPECT_EQ(FileHelper::getFullPathOrUri(folder, name), QString::fromUtf8(c.location)) << "joins back";
  }
}

TEST(StorageLocationText, MimeTypesNamesAndFolders) {
  EXPECT_EQ(StorageLocation::androidOpenMimeType({"kvnd", "rtf", "txt", "docx"}), QStringLiteral("*/*"));
  EXPECT_EQ(StorageLocation::androidOpenMimeType({"json"}), QStringLiteral("application/json"));
  EXPECT_EQ(StorageLocation::androidOpenMimeType({"pdf"}), QStringLiteral("*/*"));
  EXPECT_EQ(StorageLocation::mimeTypeOf(QStringLiteral("kvnd")), QStringLiteral("application/kvnd"));
  EXPECT_EQ(StorageLocation::knownMimeTypes().size(), 7);
  // The folder name is the title lowercased with the space removed, between a leading dot and the
  // "_cache_remote" suffix.
  EXPECT_EQ(StorageLocation::cacheRemoteFolderName(QStringLiteral("Kestrivane Remote")),
            QStringLiteral(".kestrivaneremote_cache_remote"));
  EXPECT_EQ(StorageLocation::iosHelperText(QStringLiteral("Saved on: {}"), QStringLiteral("/docs")),
            QStringLiteral("Saved on: /docs"));

  // A file name is refused when it is empty, is "." or "..", or holds '/' or '\\'. "..a" passes,
  // because dots are only refused when they are the whole name.
  const std::pair<const char*, bool> names[] = {{"a.kvnd", true}, {"..a", true}, {"", false},   {".", false},
                                                {"..", false},   {"a/b", false}, {"..\\x", false}, {"/", false}};
  for (const auto& [name, ok] : names) EXPECT_EQ(StorageLocation::isSafeFileName(QString::fromUtf8(name)), ok) << name;

  // Only paths strictly below the folder count. The folder itself, siblings that merely share its
  // prefix ("2", "_old"), and paths that climb out through ".." are all outside.
  const char* folder = "/docs/.app_cache_remote";
  const std::pair<const char*, bool> paths[] = {
      {"/docs/.app_cache_remote/a.kvnd", true},    {"/docs/.app_cache_remote/sub/a.kvnd", true},
      {"/docs/.app_cache_remote2/a.kvnd", false},  {"/docs/.app_cache_remote", false},
      {"/docs/.app_cache_remote/../a.kvnd", false}, {"/docs/.app_cache_remote_old/a.kvnd", false},
  };
  for (const auto& [path, inside] : paths)
    EXPECT_EQ(StorageLocation::isInsideFolder(QString::fromUtf8(path), QString::fromUtf8(folder)), inside) << path;
}

// SetUp deleted this folder, so the exists check shows that getCacheRemoteDirectory creates it
// when asked.
TEST_F(FileHelperTest, CacheFolderIsNamedAfterTheProfileTitle) {
  const QString folder = FileHelper::getCacheRemoteDirectory();
  EXPECT_EQ(QDir(folder).dirName(), QStringLiteral(".kestrivaneremote_cache_remote"));
  EXPECT_TRUE(QDir(folder).exists());
}

// The extension is added unless the picked name already ends in ".kvnd" exactly. The check is
// case-sensitive, so "notes.KVND" becomes "notes.KVND.kvnd". None of these targets exist yet, so
// no confirmation is asked for.
TEST_F(FileHelperTest, SaveNameGetsTheExtensionOnceAndAsksBeforeReplacing) {
  const std::pair<const char*, const char*> cases[] = {
      {"notes", "notes.kvnd"}, {"notes.kvnd", "notes.kvnd"}, {"notes.KVND", "notes.KVND.kvnd"}};
  for (const auto& [picked, expected] : cases) {
    picker.answer(dir.filePath(QString::fromUtf8(picked)));
    const auto location = QCoro::waitFor(FileHelper::saveFilePicker(
        QStringLiteral("kvnd"), QStringLiteral("MyDocument"), {"kvnd"}, QStringLiteral("T"), std::nullopt, {}, {}));
    EXPECT_EQ(location, dir.filePath(QString::fromUtf8(expected)));
  }
  // The picker is offered the default name with the extension already added.
  EXPECT_EQ(picker.requests().back().save.suggestedName, QStringLiteral("MyDocument.kvnd"));
  EXPECT_TRUE(prompts.prompts().empty());

  // Now the resolved target notes.kvnd exists, so a confirmation appears. Pressing cancel gives
  // nullopt with no snackbar, and the old bytes stay.
  writeAll(dir.filePath("notes.kvnd"), "old");
  picker.answer(dir.filePath("notes"));
  prompts.answer(FakePromptAnswer::press(QStringLiteral("cancel")));
  const auto declined = QCoro::waitFor(FileHelper::saveFilePicker(QStringLiteral("kvnd"), QStringLiteral("x"), {"kvnd"},
                                                                  QStringLiteral("T"), std::nullopt, {}, {}));
  EXPECT_FALSE(declined.has_value());
  ASSERT_EQ(prompts.prompts().size(), 1u);
  EXPECT_EQ(prompts.prompts()[0].kind, PromptKind::confirmation);
  EXPECT_TRUE(prompts.snackbars().empty());
  EXPECT_EQ(readAll(dir.filePath("notes.kvnd")), QByteArray("old"));
}

// On iOS there is no picker: the name is typed into a prompt that is answered "ok" with the given
// text. Each name that climbs out or holds a separator yields nullopt and one snackbar, so three
// in all.
TEST_F(FileHelperTest, TypedNamesThatLeaveTheFolderAreRefused) {
  FileHelper::setPlatformForTesting(FilePlatform::ios);
  for (const char* typed : {"../evil", "a/b", ".."}) {
    prompts.answer(FakePromptAnswer::press(QStringLiteral("ok"), QString::fromUtf8(typed)));
    const auto location = QCoro::waitFor(FileHelper::saveFilePicker(
        QStringLiteral("txt"), QStringLiteral("x"), {"txt"}, {}, std::nullopt, QStringLiteral("On: {}"), QStringLiteral("Name")));
    EXPECT_FALSE(location.has_value()) << typed;
  }
  // The helper text fills "{}" with the documents folder, and the prompt starts with the default
  // name plus extension.
  EXPECT_EQ(prompts.prompts()[0].helperText, QStringLiteral("On: ") + GlobalController::documentsFolder());
  EXPECT_EQ(prompts.prompts()[0].initialText, QStringLiteral("x.txt"));
  EXPECT_EQ(prompts.snackbars().size(), 3u);
}

// "a.DOCX" is refused although "docx" is allowed, because the extension match is case-sensitive. A
// missing file is refused too. Each refusal leaves one snackbar key, in order, and only the
// existing b.kvnd is returned.
TEST_F(FileHelperTest, OpenPickerChecksExtensionAndExistence) {
  writeAll(dir.filePath("a.DOCX"), "x");
  picker.answer(dir.filePath("a.DOCX"));
  EXPECT_FALSE(QCoro::waitFor(FileHelper::openFilePicker({"kvnd", "docx"}, QStringLiteral("Open"))).has_value());
  picker.answer(dir.filePath("missing.kvnd"));
  EXPECT_FALSE(QCoro::waitFor(FileHelper::openFilePicker({"kvnd", "docx"}, QStringLiteral("Open"))).has_value());
  writeAll(dir.filePath("b.kvnd"), "x");
  picker.answer(dir.filePath("b.kvnd"));
  EXPECT_EQ(QCoro::waitFor(FileHelper::openFilePicker({"kvnd", "docx"}, QStringLiteral("Open"))), dir.filePath("b.kvnd"));
  EXPECT_EQ(snackbarTexts(), QStringList({"fileDialogErrorNotEndsWithCorrectExtension", "fileDialogErrorDoesNotExist"}));
  EXPECT_EQ(picker.requests()[0].open.extensions, QStringList({"kvnd", "docx"}));
  EXPECT_EQ(picker.requests()[0].open.title, QStringLiteral("Open"));

  FileHelper::setPlatformForTesting(FilePlatform::android);
  QCoro::waitFor(FileHelper::openFilePicker(GlobalController::supportedFileExtensions(), {}));
  QCoro::waitFor(FileHelper::openFilePicker({"json"}, {}));
  EXPECT_EQ(picker.requests()[3].open.mimeType, QStringLiteral("*/*"));
  EXPECT_EQ(picker.requests()[4].open.mimeType, QStringLiteral("application/json"));
  EXPECT_EQ(picker.requests()[4].open.initialLocation, StorageLocation::androidInitialUri());
}

// The test goes on only when ReadOnlyFolder reports that it holds. A refused save returns false,
// skips the post-save callback and leaves the old content in place.
TEST_F(FileHelperTest, FailedSaveIsReportedAndKeepsTheOldFile) {
  // A folder that cannot be written: no temporary can be made beside the file.
  const QString target = dir.filePath(QStringLiteral("talk.kvnd"));
  writeAll(target, "old content");
  TestSupport::ReadOnlyFolder readOnly(dir.path());
  ASSERT_TRUE(readOnly.holds());
  bool postSaveRan = false;
  EXPECT_FALSE(QCoro::waitFor(FileHelper::saveFile(target, QStringLiteral("new"), std::nullopt, std::nullopt,
                                                   [&] { postSaveRan = true; })));
  EXPECT_FALSE(postSaveRan);
  EXPECT_EQ(readAll(target), QByteArray("old content"));
  // With neither text nor bytes there is nothing to write. The save fails without creating the
  // file and shows the snackbar that carries no reason.
  EXPECT_FALSE(QCoro::waitFor(FileHelper::saveFile(dir.filePath("empty.txt"), std::nullopt)));
  EXPECT_FALSE(QFile::exists(dir.filePath("empty.txt")));
  // The reason is part of the message; with no content there is nothing the system refused.
  EXPECT_EQ(snackbarTexts(), QStringList({"fileDialogErrorSaveBecause", "fileDialogErrorSave"}));
  // Under an English locale the same failure is translated, and the system's reason is appended to
  // the message. The locale is cleared afterwards so later snackbars are keys again.
  AppTranslations::setCurrentLocale(QLocale(QLocale::English, QLocale::UnitedStates));
  QCoro::waitFor(FileHelper::saveFile(target, QStringLiteral("new")));
  EXPECT_EQ(snackbarTexts().last(), QStringLiteral("Error while saving the file: Permission denied"));
  AppTranslations::setCurrentLocale(std::nullopt);
}

// Text is written as UTF-8, so "é" lands as two bytes. Success runs the post-save callback and
// ends with the saved snackbar.
TEST_F(FileHelperTest, SucceededSaveRunsPostSaveAndSaysSo) {
  bool postSaveRan = false;
  EXPECT_TRUE(QCoro::waitFor(FileHelper::saveFile(dir.filePath("ok.txt"), QStringLiteral("h\u00e9"), std::nullopt, std::nullopt,
                                                  [&] { postSaveRan = true; })));
  EXPECT_TRUE(postSaveRan);
  EXPECT_EQ(readAll(dir.filePath("ok.txt")), QStringLiteral("h\u00e9").toUtf8());
  EXPECT_EQ(snackbarTexts().last(), QStringLiteral("fileDialogInfoSaved"));
}

TEST_F(FileHelperTest, PayloadsCarryFilesAndNeverChooseTheFolder) {
  writeAll(dir.filePath("show.kvnd"), "{\"a\":1}");
  // The payload lists path, name and base64 bytes in that key order, with path being the full path
  // read.
  const Json payload = QCoro::waitFor(FileHelper::readFileToPayload(dir.filePath("show.kvnd")));
  EXPECT_EQ(dumpJson(payload), QStringLiteral("{\"path\":\"%1\",\"name\":\"show.kvnd\",\"bytes\":\"eyJhIjoxfQ==\"}")
                                   .arg(dir.filePath("show.kvnd")));

  const QString cache = FileHelper::getCacheRemoteDirectory();
  // With no name the cache file is named after the last part of the sender's path, even when that
  // path uses backslashes. A second payload under the same name replaces the first, so only its
  // bytes are read back.
  Json noName = {{"path", "C:\\Users\\me\\talk.kvnd"}, {"bytes", "b25l"}};
  EXPECT_EQ(QCoro::waitFor(FileHelper::writeFileFromPayloadToCache(noName)), QDir(cache).filePath("talk.kvnd"));
  noName["bytes"] = "dHdv";
  QCoro::waitFor(FileHelper::writeFileFromPayloadToCache(noName));
  EXPECT_EQ(readAll(QDir(cache).filePath("talk.kvnd")), QByteArray("two"));

  // The sender's path is only a label: the receiver names the target.
  const Json elsewhere = {{"path", toStd(dir.filePath("victim.txt"))}, {"name", "x.txt"}, {"bytes", "b2s="}};
  // The file is written at the receiver's chosen target, and nothing is created at the sender's
  // path.
  EXPECT_EQ(QCoro::waitFor(FileHelper::writeFileFromPayload(elsewhere, dir.filePath("chosen.txt"))), dir.filePath("chosen.txt"));
  EXPECT_FALSE(QFile::exists(dir.filePath("victim.txt")));

  // Each of these must throw: a name that climbs out, is "..", is empty or is not a string; a path
  // ending in a separator with no name to take; and bytes that are not a base64 string.
  const Json refused[] = {
      {{"path", "/a/b"}, {"name", "../up.kvnd"}, {"bytes", "b2s="}},
      {{"path", "/a/b"}, {"name", ".."}, {"bytes", "b2s="}},
      {{"path", "/a/b"}, {"name", ""}, {"bytes", "b2s="}},
      {{"path", "/a/"}, {"bytes", "b2s="}},
      {{"path", "/a/b"}, {"name", 3}, {"bytes", "b2s="}},
      {{"name", "a.kvnd"}, {"bytes", "not base64!"}},
      {{"name", "a.kvnd"}, {"bytes", 12}},
  };
  for (const Json& bad : refused) EXPECT_TRUE(throws(FileHelper::writeFileFromPayloadToCache(bad))) << dumpJsonStd(bad);
  // After all refusals the cache still holds only talk.kvnd, and nothing appeared in its parent.
  EXPECT_EQ(QDir(cache).entryList(QDir::Files), QStringList({"talk.kvnd"}));
  EXPECT_FALSE(QFile::exists(QDir(cache).filePath("../up.kvnd")));
}

// A finished write keeps nothing it was handed: the caller's texts and bytes are its own again.
TEST_F(FileHelperTest, AFinishedWriteKeepsNothingItWasHanded) {
  const QString target = dir.filePath("kept.txt");
  const Json payload = {{"name", "kept.txt"}, {"bytes", "b2s="}};
  ASSERT_EQ(QCoro::waitFor(FileHelper::writeFileFromPayload(payload, target)), target);
  // isDetached is true only when no other QString shares the data, so any copy still held by the
  // finished write would make this fail. The same holds for the bytes below.
  EXPECT_TRUE(target.isDetached());

  const QByteArray bytes("ok");
  ASSERT_TRUE(QCoro::waitFor(FileHelper::saveFile(target, std::nullopt, bytes)));
  EXPECT_TRUE(bytes.isDetached());
}

// false returns decoded text and true returns the raw bytes. Invalid UTF-8, a missing file and
// this content URI each make openFile throw.
TEST_F(FileHelperTest, OpenFileReadsTextOrBytesAndRefusesBadInput) {
  writeAll(dir.filePath("a.txt"), "caf\xc3\xa9");
  EXPECT_EQ(QCoro::waitFor(FileHelper::openFile(dir.filePath("a.txt"), false)).text, QStringLiteral("caf\u00e9"));
  EXPECT_EQ(QCoro::waitFor(FileHelper::openFile(dir.filePath("a.txt"), true)).bytes, QByteArray("caf\xc3\xa9"));
  writeAll(dir.filePath("bad.txt"), "\xff\xfe\xfa");
  EXPECT_TRUE(throws(FileHelper::openFile(dir.filePath("bad.txt"), false)));
  EXPECT_TRUE(throws(FileHelper::openFile(dir.filePath("none.txt"), false)));
  EXPECT_TRUE(throws(FileHelper::openFile(QStringLiteral("content://com.android.x/document/1"), false)));
}

// What an atomic write or a trim killed halfway leaves: the base name, a dot and six letters or
// digits; nothing else in the folder counts, however close.
TEST(FileHelperCutShortCopies, FindsOnlyTheCopiesOfTheBaseNames) {
  // ".store.gs.folder" has six letters after the dot, but it is a folder, so it must not be
  // listed. Of the near misses, "Ab3dE" is too short and "Ab3dE9x" too long, "-" and "é" are not
  // letters or digits, "X" replaces the dot, and "x." is a prefix on the base name.
  QTemporaryDir dir;
  const QStringList copies{QStringLiteral(".store.gs.Ab3dE9"), QStringLiteral(".store.bak.000000"), QStringLiteral("log.txt.zzzzzz")};
  const QStringList others{QStringLiteral(".store.gs"),         QStringLiteral(".store.gs.lock"),   QStringLiteral(".store.gs.Ab3dE"),
                           QStringLiteral(".store.gs.Ab3dE9x"), QStringLiteral(".store.gs.Ab-dE9"), QStringLiteral(".store.gsXAb3dE9"),
                           QStringLiteral("x.store.gs.Ab3dE9"), QStringLiteral(".store.gs.Ab3dé9"), QStringLiteral("log.txt")};
  for (const QString& name : copies + others) ASSERT_TRUE(TestSupport::writeFile(QDir(dir.path()).filePath(name), "x")) << name.toStdString();
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral(".store.gs.folder")));
  QStringList found = FileHelper::cutShortCopies(dir.path(), {QStringLiteral(".store.gs"), QStringLiteral(".store.bak"), QStringLiteral("log.txt")});
  found.sort();
  QStringList expected = copies;
  expected.sort();
  EXPECT_EQ(found, expected);
  // A folder that does not exist gives an empty list rather than an error.
  EXPECT_TRUE(FileHelper::cutShortCopies(dir.filePath(QStringLiteral("missing")), {QStringLiteral("log.txt")}).isEmpty());
}

TEST_F(FileHelperTest, NamesUpToTheFilesystemsLimitSaveAgainAndAgain) {
  // 250 bytes: the temporary name beside it must be shorter than the name itself plus its suffix.
  const QString ascii = QString(245, QLatin1Char('n')) + QStringLiteral(".kvnd");
  // Each "é" takes two UTF-8 bytes, so 122 of them (244 bytes) plus "n.kvnd" (6) make 250, the
  // same as the ASCII name (245 plus 5).
  const QString accented = QString(122, QChar(0xe9)) + QStringLiteral("n.kvnd");
  for (const QString& name : {ascii, accented}) {
    ASSERT_EQ(name.toUtf8().size(), 250);
    const QString target = dir.filePath(name);
    for (const QByteArray& content : {QByteArray("first"), QByteArray("second")}) {
      EXPECT_TRUE(QCoro::waitFor(FileHelper::saveFile(target, QString::fromUtf8(content))));
      EXPECT_EQ(readAll(target), content);
    }
    // After two saves only the target remains, with no temporary left, including hidden ones.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{name});
    QFile::remove(target);
  }
  // Two names saved twice each give four saved snackbars.
  EXPECT_EQ(snackbarTexts().count(QStringLiteral("fileDialogInfoSaved")), 4);
}

TEST_F(FileHelperTest, OnlyRegularFilesAreOpenedAndOthersAreNamedAtOnce) {
  // Loads real translations so reasonFor returns the English sentences compared below; the locale
  // is cleared again at the end.
  TestSupport::loadTranslations();
  const QString fifo = dir.filePath(QStringLiteral("x.kvnd"));
  // A named pipe, a symlink to a device and a folder all carry the .kvnd extension, so only their
  // type can lead to refusal.
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  const QString zero = dir.filePath(QStringLiteral("zero.kvnd"));
  ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
  const QString folder = dir.filePath(QStringLiteral("folder.kvnd"));
  ASSERT_TRUE(QDir().mkpath(folder));
  const std::pair<QString, QString> cases[] = {{fifo, "a named pipe"}, {zero, "a device"}, {folder, "a folder"}};
  for (const auto& [path, kind] : cases) {
    SCOPED_TRACE(path.toStdString());
    // Read at once and on a worker: opening a named pipe would wait for a writer that never comes.
    for (const std::optional<qint64> limit : {std::optional<qint64>(), std::optional<qint64>(FileHelper::maxNativeDocumentBytes)}) {
      const std::optional<LoadError> error = loadErrorOf(FileHelper::openFile(path, true, limit));
      ASSERT_TRUE(error);
      EXPECT_EQ(error->kind(), LoadErrorKind::notRegularFile);
      EXPECT_EQ(error->reasonFor(QStringLiteral("x")), QStringLiteral("The file: x cannot be opened, it is ") + kind);
    }
  }
  AppTranslations::setCurrentLocale(std::nullopt);
}

TEST_F(FileHelperTest, ANativeDocumentOverTheCeilingIsRefusedUnread) {
  const QString big = dir.filePath(QStringLiteral("big.kvnd"));
  QFile file(big);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // A sparse file one byte over the limit costs no disk space. The read must refuse it by size
  // alone.
  ASSERT_TRUE(file.resize(FileHelper::maxNativeDocumentBytes + 1));  // sparse: nothing written
  file.close();
  const std::optional<LoadError> error = loadErrorOf(FileHelper::openFile(big, false, FileHelper::maxNativeDocumentBytes));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->kind(), LoadErrorKind::tooLarge);
  // Shifting by 20 divides by 1,048,576, so the error reports the limit in whole mebibytes.
  EXPECT_EQ(error->limit(), FileHelper::maxNativeDocumentBytes >> 20);
}

// A reader that parses UTF-8 itself is handed the bytes under the same checks as decoded text.
TEST(FileHelperUtf8, CheckedBytesPassWhereDecodingPassesAndFailLikeIt) {
  const QString where = QStringLiteral("/docs/a.kvnd");
  // Each case either decodes or fails with notText. checkedUtf8 must agree: when it succeeds,
  // decoding must have succeeded and the bytes must equal the re-encoded text, so the byte-order
  // mark is dropped there too. When it throws, its message must equal the decoding error; if
  // decoding had passed, that text would be empty and the comparison would fail.
  const QByteArray cases[] = {
      "plain",
      "caf\xc3\xa9 \xf0\x9f\x98\x80",
      "\xef\xbb\xbf{\"a\":1}",          // a byte-order mark, which decoding drops
      "\xef\xbf\xbe \xef\xb7\x90",      // noncharacters are characters
      QByteArray("a\0b", 3),            // a NUL byte
      "cut \xe2\x82",                   // a character cut off at the end
      "\xc0\xaf",                       // an overlong form
      "\xed\xa0\x80",                   // a surrogate
      "\xf4\x90\x80\x80",               // beyond the last character
      "\x80 alone",                     // a continuation byte on its own
      "",
  };
  for (const QByteArray& bytes : cases) {
    std::optional<QString> text;
    std::string textError;
    try {
      text = FileHelper::decodeUtf8(bytes, where);
    } catch (const LoadError& e) {
      textError = e.what();
      EXPECT_EQ(e.kind(), LoadErrorKind::notText);
    }
    try {
      const QByteArray checked = FileHelper::checkedUtf8(bytes, where);
      ASSERT_TRUE(text) << bytes.toHex().toStdString();
      EXPECT_EQ(checked, text->toUtf8()) << bytes.toHex().toStdString();
    } catch (const LoadError& e) {
      EXPECT_EQ(e.what(), textError) << bytes.toHex().toStdString();
    }
  }
}

// Several steps of reading, through the worker (with a limit) and without.
TEST_F(FileHelperTest, AFileOfManyMegabytesIsReadWhole) {
  // Just over 9 MiB, filled with a pattern that does not repeat on block boundaries, so a chunk
  // lost or misplaced shows up as a mismatch.
  QByteArray bytes(9 * 1024 * 1024 + 7, Qt::Uninitialized);
  // Each byte is 'a' plus (7i + i/4093) mod 26. For example i = 1 gives 'h' and i = 4 gives 'c',
  // and from i = 4093 the sequence shifts by one.
  for (qsizetype i = 0; i < bytes.size(); ++i) bytes[i] = char('a' + (i * 7 + i / 4093) % 26);
  const QString path = dir.filePath(QStringLiteral("large.kvnd"));
  writeAll(path, bytes);
  EXPECT_EQ(QCoro::waitFor(FileHelper::openFile(path, true, FileHelper::maxNativeDocumentBytes)).bytes, bytes);
  EXPECT_EQ(QCoro::waitFor(FileHelper::openFile(path, true)).bytes, bytes);
  EXPECT_EQ(FileHelper::readBytes(path), bytes);
  // A limit one byte under the size must still refuse the file.
  const std::optional<LoadError> error = loadErrorOf(FileHelper::openFile(path, true, bytes.size() - 1));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->kind(), LoadErrorKind::tooLarge);
}

// A file in the folder of received documents bears a name a peer chose: whatever is planted under
// that name (a link to a file outside, one that points nowhere yet, one to a folder), a write
// replaces the link itself or is refused, and nothing outside the folder changes. It holds for the
// document a peer sends and for the host's own Save of it; a file the user chose elsewhere is
// still written through its link, as an editor does.
TEST_F(FileHelperTest, AWriteIntoTheCacheNeverFollowsALink) {
  const QString cache = FileHelper::getCacheRemoteDirectory();
  // The cache's parent folder is where outside-target.kvnd lives, so the relative link
  // "../outside-target.kvnd" planted inside the cache reaches the same file.
  const QString outside = QDir(cache).filePath(QStringLiteral("../outside-target.kvnd"));
  const QString outsideFolder = dir.filePath(QStringLiteral("folder"));
  const struct {
    const char* planted;
    std::function<bool(const QString& at)> plant;
    // true means the write must succeed and leave a regular file in place of the link; false means
    // it must fail and leave the folder.
    bool replaced;  // else refused
  } cases[] = {
      {"a relative link to a file outside", [](const QString& at) { return QFile::link(QStringLiteral("../outside-target.kvnd"), at); }, true},
      {"an absolute link to a file outside", [&](const QString& at) { return QFile::link(QFileInfo(outside).absoluteFilePath(), at); }, true},
      {"a link to a file not there yet", [&](const QString& at) { return QFile::link(dir.filePath(QStringLiteral("later.kvnd")), at); }, true},
      {"a link to a folder outside", [&](const QString& at) { return QFile::link(outsideFolder, at); }, true},
      {"a folder", [](const QString& at) { return QDir().mkdir(at); }, false},
  };
  const struct {
    const char* way;
    std::function<bool(const QString& name, const QByteArray& bytes)> write;
  } ways[] = {
      {"a peer's document",
       [](const QString& name, const QByteArray& bytes) {
         const Json payload = {{"path", "/laptop/talk.kvnd"}, {"name", toStd(name)}, {"bytes", bytes.toBase64().toStdString()}};
         try {
           // A thrown refusal counts as a failed write, the same way saveFile reports one by
           // returning false.
           return QCoro::waitFor(FileHelper::writeFileFromPayloadToCache(payload)).has_value();
         } catch (const std::exception&) {
           return false;
         }
       }},
      {"the host's Save of it",
       [&](const QString& name, const QByteArray& bytes) {
         return QCoro::waitFor(FileHelper::saveFile(QDir(cache).filePath(name), std::nullopt, bytes));
       }},
  };
  // n gives every way and case pair its own name, planted1 to planted10, so no pair meets a file
  // planted by another.
  int n = 0;
  for (const auto& w : ways)
    for (const auto& c : cases) {
      const QString what = QString::fromLatin1(w.way) + QStringLiteral(", ") + QString::fromLatin1(c.planted);
      // Each pair first restores the outside file and folder and removes the not-yet-existing
      // target, so every check below starts from the same state.
      writeAll(outside, "outside, untouched");
      ASSERT_TRUE(QDir().mkpath(outsideFolder));
      QFile::remove(dir.filePath(QStringLiteral("later.kvnd")));
      const QString name = QStringLiteral("planted%1.kvnd").arg(++n);
      const QString at = QDir(cache).filePath(name);
      ASSERT_TRUE(c.plant(at)) << what.toStdString();
      const QByteArray sent = "{\"scripts\":[]}";
      // Besides the result, nothing outside may change: the outside file keeps its text, the
      // dangling link's target is not created, and the outside folder stays empty.
      EXPECT_EQ(w.write(name, sent), c.replaced) << what.toStdString();
      EXPECT_EQ(readAll(outside), QByteArray("outside, untouched")) << what.toStdString();
      EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("later.kvnd")))) << what.toStdString();
      EXPECT_TRUE(QDir(outsideFolder).isEmpty()) << what.toStdString();
      const QFileInfo written(at);
      if (c.replaced) {
        EXPECT_FALSE(written.isSymLink()) << what.toStdString();
        EXPECT_TRUE(written.isFile()) << what.toStdString();
        EXPECT_EQ(readAll(at), sent) << what.toStdString();
      } else {
        EXPECT_TRUE(written.isDir()) << what.toStdString();
      }
      // Nothing is left beside it half-written.
      EXPECT_TRUE(FileHelper::cutShortCopies(cache, {name}).isEmpty()) << what.toStdString();
    }

  // A link the user keeps outside the cache is written through, the same way an editor saves: it
  // stays a link and its target gets the bytes.
  const QString mine = dir.filePath(QStringLiteral("shortcut.kvnd"));
  ASSERT_TRUE(QFile::link(outside, mine));
  ASSERT_TRUE(QCoro::waitFor(FileHelper::saveFile(mine, std::nullopt, QByteArray("saved through"))));
  EXPECT_TRUE(QFileInfo(mine).isSymLink());
  EXPECT_EQ(readAll(outside), QByteArray("saved through"));
}
