// Voice languages against a stub vendor server on 127.0.0.1: listing, the offered list, downloads
// with their checks, validation, deletion and the model cache.
#include <QDirIterator>
#include "core/utils/download_cancel.h"
#include "services/speech_recognizer/voice_language_archive.h"
#include "support/remote_pair.h"
#include "speech_test_support.h"
#include "support/http_test_server.h"

using SpeechTest::ServiceFixture;
using SpeechTest::standInReport;
using TestSupport::HttpReply;
using TestSupport::HttpTestServer;

namespace {
using SpeechTest::Entry;
using SpeechTest::makeZip;

// The expected text becomes the content of test/check.txt; everything else follows the shared
// language layout.
QList<Entry> language(const QByteArray& expected = "hello world") { return SpeechTest::languageEntries(expected); }

// Every file and folder below root, as relative paths.
QStringList tree(const QString& root) {
  QStringList out;
  // Hidden and System are included so that the dot-folder holding the languages and any leftovers
  // show up. The list is sorted so before and after trees compare regardless of walk order.
  QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System, QDirIterator::Subdirectories);
  while (it.hasNext()) out << QDir(root).relativeFilePath(it.next());
  out.sort();
  return out;
}

// A reason is set only for non-200 statuses, which is where "500 - Internal Server Error" in the
// download errors comes from.
HttpReply answer(int status, const QByteArray& body) {
  HttpReply r;
  r.status = status;
  r.body = body;
  if (status != 200) r.reason = "Internal Server Error";
  return r;
}

class VoiceLanguagesTest : public ServiceFixture {
 protected:
  void SetUp() override {
    ServiceFixture::SetUp();
    // If the base SetUp failed fatally, the service may not exist, so the rest is skipped.
    if (HasFatalFailure()) return;
    initialize();
    // Every vendor request goes to the local test server.
    service->setApiConfig({server.apiUrl(), QStringLiteral("test-key"), QStringLiteral("ApiKey")});
    // documents is the parent of basePath, so trees taken from it also catch anything written next
    // to the languages folder.
    documents = QFileInfo(service->basePath()).path();
  }
  // Downloads modelId from an answer with body; the error text, or "" when it went in.
  QString download(const QString& modelId, const QByteArray& body, int status = 200) {
    // The reply is queued before the call, so the server has it ready when the request arrives.
    server.enqueue(answer(status, body));
    QString error;
    progress.clear();
    const bool ok = QCoro::waitFor(service->downloadVoiceLanguage(
        Json{{"profileMode", "voice"}}, modelId, [&](const QString& e) { error = e; },
        [&](const QString& p) { progress << p; }));
    // A true result must come with no error callback, and false with one, so the returned text
    // alone tells success.
    EXPECT_EQ(ok, error.isEmpty()) << error.toStdString();
    return error;
  }
  QString documents;
  HttpTestServer server;
  QStringList progress;
};

TEST_F(VoiceLanguagesTest, ListsOnlyFoldersOfCataloguedLanguagesSortedById) {
  QDir base(service->basePath());
  // "other" is not a catalogued id, and the en-1.0 entry made below is a file, not a folder, so
  // neither is listed. Sorting by id puts en-1.5 before en-2.0 before fr-1.0.
  for (const char* name : {"SRSModel-fr-1.0", "SRSModel-de-1.0", "SRSModel-en-2.0", "SRSModel-en-1.5", "other"}) base.mkpath(name);
  TestSupport::writeFile(base.filePath("SRSModel-en-1.0"), "a file, not a folder");
  QStringList ids;
  for (const VoiceLanguage& l : service->getVoiceLanguages()) ids << l.modelId + "/" + l.language;
  EXPECT_EQ(ids, QStringList({"SRSModel-en-1.5/en", "SRSModel-en-2.0/en", "SRSModel-fr-1.0/fr"}));
  EXPECT_EQ(service->getVoiceLanguageFriendlyName(QString("SRSModel-fr-1.0")), "French - (v1.0)");
  // No active language gives "Inactive".
  EXPECT_EQ(service->getVoiceLanguageFriendlyName(std::nullopt), "Inactive");
}

TEST_F(VoiceLanguagesTest, TheOfferedListIsTakenWholeOrNotAtAll) {
  // The result holds either "error: " plus the message or each listed id followed by "+path " when
  // the entry has a path, or a space otherwise.
  auto fetch = [&](const QByteArray& body) {
    server.enqueue(answer(200, body));
    QString result;
    QCoro::waitFor(service->fetchVoiceLanguages(
        Json::object(), [&](const QString& e) { result = "error: " + e; },
        [&](const QList<VoiceLanguage>& list) {
          for (const VoiceLanguage& l : list) result += l.modelId + (l.path ? "+path " : " ");
        }));
    return result;
  };
  // The server sends fr before en, and the result has en first, so the list comes back sorted.
  EXPECT_EQ(fetch(R"({"result":[{"modelId":"SRSModel-fr-1.0","language":"fr","version":"1.0"},)"
                  R"({"modelId":"SRSModel-en-1.2","language":"en","version":"1.2"}]})"),
            "SRSModel-en-1.2 SRSModel-fr-1.0 ");
  // The en entry is fine, but the disallowed "de" rejects the whole list.
  EXPECT_EQ(fetch(R"({"result":[{"modelId":"SRSModel-en-1.2","language":"en","version":"1.2"},)"
                  R"({"modelId":"SRSModel-de-1.0","language":"de","version":"1.0"}]})"),
            "error: Invalid language: de");
  // An id carrying "../" is refused as an invalid Voice Language.
  EXPECT_EQ(fetch(R"({"result":[{"modelId":"SRSModel-en-../../x","language":"en","version":"1"}]})"),
            "error: Invalid Voice Language: SRSModel-en-../../x");
  // The id's language fr disagrees with the language field en, so the entry is refused.
  EXPECT_EQ(fetch(R"({"result":[{"modelId":"SRSModel-fr-1.0","language":"en","version":"1.0"}]})"),
            "error: Invalid Voice Language: SRSModel-fr-1.0");
  // An errorMessage body is passed on with an "Error: " prefix.
  EXPECT_EQ(fetch(R"({"errorMessage":"Not for this device"})"), "error: Error: Not for this device");
  EXPECT_EQ(server.requests().first().path, "/api/v1/SpeechRecognizer/ListModel");
}

TEST_F(VoiceLanguagesTest, ADownloadIsCheckedThenPutInPlaceWithItsModelLoaded) {
  // Comparing the trees before and after shows exactly the language folder, its two subfolders and
  // three files were added, so no staging folder is left behind.
  const QStringList before = tree(documents);
  EXPECT_EQ(download("SRSModel-en-1.0", makeZip(language())), "");
  EXPECT_FALSE(progress.isEmpty());
  EXPECT_EQ(progress.last(), "100");
  const QStringList after = tree(documents);
  QStringList added;
  for (const QString& p : after)
    if (!before.contains(p)) added << p;
  EXPECT_EQ(added, QStringList({".kestrivanevoice_srs/SRSModel-en-1.0", ".kestrivanevoice_srs/SRSModel-en-1.0/model",
                                ".kestrivanevoice_srs/SRSModel-en-1.0/model/standin-model",
                                ".kestrivanevoice_srs/SRSModel-en-1.0/test", ".kestrivanevoice_srs/SRSModel-en-1.0/test/check.pcm",
                                ".kestrivanevoice_srs/SRSModel-en-1.0/test/check.txt"}));
  const TestSupport::HttpRequest& request = server.requests().last();
  EXPECT_EQ(request.path, "/api/v1/SpeechRecognizer/GetModel");
  // The body is the caller's Json with modelId added.
  EXPECT_EQ(request.body, R"({"profileMode":"voice","modelId":"SRSModel-en-1.0"})");
  const QString model = QDir(service->basePath()).filePath("SRSModel-en-1.0/model");
  EXPECT_TRUE(service->isModelLoaded(model)) << "the model checked in staging is the one in place";
  // nullopt means the installed language passes its check.
  EXPECT_EQ(QCoro::waitFor(service->validateVoiceLanguage("SRSModel-en-1.0")), std::nullopt);
}

// name becomes the test's suffix through the lambda at the end of the instantiation, and error is
// the exact text download must return.
struct BadArchive {
  const char* name;
  QList<Entry> entries;
  const char* error;
};

// Each case runs with the full VoiceLanguagesTest fixture, including its server and started
// service.
class VoiceLanguageArchives : public VoiceLanguagesTest, public ::testing::WithParamInterface<BadArchive> {};

TEST_P(VoiceLanguageArchives, AreRefusedAndLeaveNothingBehind) {
  const QStringList before = tree(documents);
  const QString error = download("SRSModel-en-1.0", makeZip(GetParam().entries));
  EXPECT_EQ(error.toStdString(), GetParam().error);
  // The tree is unchanged, and no evil.txt appears beside the languages, so a refused archive
  // leaves nothing behind.
  EXPECT_EQ(tree(documents), before);
  EXPECT_FALSE(QFileInfo::exists(QDir(documents).filePath("evil.txt")));
}

// The first four cases add one bad entry to an otherwise valid language, so the refusal comes from
// the entry check alone. The rest unpack and then fail validation, whose message is wrapped in the
// "not valid" text. In TrailingNewline the check text "hello world\n" fails against the heard
// "hello world".
INSTANTIATE_TEST_SUITE_P(
    Checks, VoiceLanguageArchives,
    ::testing::Values(
        BadArchive{"ZipSlip", language() + QList<Entry>{{"../../evil.txt", "x"}},
                   "Exception: The downloaded archive holds a forbidden entry: ../../evil.txt"},
        BadArchive{"Absolute", language() + QList<Entry>{{"/tmp/evil.txt", "x"}},
                   "Exception: The downloaded archive holds a forbidden entry: /tmp/evil.txt"},
        BadArchive{"Backslash", language() + QList<Entry>{{"model\\..\\..\\evil.txt", "x"}},
                   "Exception: The downloaded archive holds a forbidden entry: model\\..\\..\\evil.txt"},
        BadArchive{"Link", language() + QList<Entry>{{"test/up", "../../..", true}},
                   "Exception: The downloaded archive holds a link: test/up"},
        BadArchive{"NoTestRecording", {{"model/standin-model", "x"}},
                   "The downloaded Voice Language is not valid, please try downloading it again: "
                   "Exception: Unable to find the downloaded Test Audio file"},
        BadArchive{"NoTestText", {{"model/standin-model", "x"}, {"test/check.pcm", "final:hi"}},
                   "The downloaded Voice Language is not valid, please try downloading it again: "
                   "Exception: Unable to find the downloaded Test Script file: check.txt"},
        BadArchive{"TrailingNewline", language("hello world\n"),
                   "The downloaded Voice Language is not valid, please try downloading it again: "
                   "Exception: Test Recognition does not match"},
        BadArchive{"NoModel", {{"test/check.pcm", "final:hi"}, {"test/check.txt", "hi"}},
                   "The downloaded Voice Language is not valid, please try downloading it again: Failed to load model"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(VoiceLanguagesTest, BrokenDownloadsAndBadIdsLeaveNothingBehind) {
  const QStringList before = tree(documents);
  const QByteArray zip = makeZip(language());
  // Half an archive cannot be read as a ZIP.
  EXPECT_TRUE(download("SRSModel-en-1.0", zip.left(zip.size() / 2)).startsWith("Exception: The downloaded archive cannot be read"));
  EXPECT_EQ(download("SRSModel-en-1.0", "", 500), "Exception: 500 - Internal Server Error");
  // The language's files hold 1 + 17 + 11 = 29 bytes, which exceeds a 16-byte limit.
  service->setUnpackedSizeLimit(16);
  EXPECT_EQ(download("SRSModel-en-1.0", zip), "Exception: The downloaded archive is too large to unpack");
  EXPECT_EQ(tree(documents), before);

  const qsizetype asked = server.requests().size();
  // These ids fail, in order, for a "../" in the version, a disallowed language, a path before the
  // id, and a slash in the version.
  for (const char* id : {"SRSModel-en-../../x", "SRSModel-de-1.0", "../SRSModel-en-1.0", "SRSModel-en-1/0"}) {
    QString error;
    EXPECT_FALSE(QCoro::waitFor(service->downloadVoiceLanguage(Json::object(), id, [&](const QString& e) { error = e; }, nullptr)));
    EXPECT_EQ(error, QString("Exception: Invalid Voice Language: ") + id);
  }
  // Bad ids are refused before any request, so the server's request count does not move.
  EXPECT_EQ(server.requests().size(), asked) << "a bad id is never asked for";
  // ".." must not delete anything, so the tree stays as it was.
  QCoro::waitFor(service->deleteVoiceLanguage(".."));
  EXPECT_EQ(tree(documents), before);
}

// A model goes from the engine with its language's last user: the old copy when a download
// replaces it, the model of a deleted language.
TEST_F(VoiceLanguagesTest, DeletingOrDownloadingAgainDropsAndFreesTheCachedModel) {
  // alive counts the models the engine report lists as existing, while modelsMade counts every
  // model ever made.
  auto alive = [] { return standInReport()["models"].size(); };
  const size_t before = alive();
  ASSERT_EQ(download("SRSModel-en-1.0", makeZip(language())), "");
  const QString model = QDir(service->basePath()).filePath("SRSModel-en-1.0/model");
  const int loads = standInReport()["modelsMade"].get<int>();
  EXPECT_EQ(alive(), before + 1);
  // A second download of the same id makes a fresh model, and the count of live models stays the
  // same, so the first one was freed.
  ASSERT_EQ(download("SRSModel-en-1.0", makeZip(language())), "");
  EXPECT_EQ(standInReport()["modelsMade"].get<int>(), loads + 1) << "the new copy is loaded afresh";
  EXPECT_EQ(alive(), before + 1) << "the old copy is freed";
  EXPECT_TRUE(service->isModelLoaded(model));

  // Deleting removes the folder, drops the cached model and frees it in the engine, and afterwards
  // validation finds no files.
  QCoro::waitFor(service->deleteVoiceLanguage("SRSModel-en-1.0"));
  EXPECT_FALSE(QFileInfo::exists(model));
  EXPECT_FALSE(service->isModelLoaded(model));
  EXPECT_EQ(alive(), before);
  EXPECT_EQ(QCoro::waitFor(service->validateVoiceLanguage("SRSModel-en-1.0")),
            "Exception: Unable to find the downloaded Voice Language files");
}

TEST_F(VoiceLanguagesTest, AnInstalledLanguageThatFailsItsCheckIsDeleted) {
  // The recording says "hola" while the text expects "adios", so the check fails.
  makeLanguage("SRSModel-es-1.0", "hola", "adios");
  EXPECT_EQ(QCoro::waitFor(service->validateVoiceLanguage("SRSModel-es-1.0")), "Exception: Test Recognition does not match");
  // A failed check removes the language, so it is no longer listed.
  EXPECT_TRUE(service->getVoiceLanguages().isEmpty());
}

// A transfer that stalls after its headers ends after the idle time; a cancel ends one at once.
// Either way nothing of it stays.
TEST_F(VoiceLanguagesTest, AStalledDownloadEndsAfterItsSilenceAndACancelAtOnce) {
  // English translations are loaded so the error text can be compared as "Connection Error".
  TestSupport::loadTranslations();
  const QStringList before = tree(documents);
  HttpReply stalled = answer(200, makeZip(language()));
  stalled.stallAfter = 10;
  // The stalled reply stops sending, and after 200 ms of silence the download is given up.
  service->setDownloadIdleTimeout(std::chrono::milliseconds(200));
  server.enqueue(stalled);
  QString error;
  EXPECT_FALSE(QCoro::waitFor(service->downloadVoiceLanguage(Json::object(), "SRSModel-en-1.0",
                                                             [&](const QString& e) { error = e; }, nullptr)));
  EXPECT_EQ(error, "Connection Error");
  EXPECT_EQ(tree(documents), before);

  // A one-minute idle time means that, within the 2000 ms wait below, only the cancel can end the
  // transfer.
  service->setDownloadIdleTimeout(std::chrono::minutes(1));
  server.enqueue(stalled);
  error.clear();
  DownloadCancel cancel;
  auto task = service->downloadVoiceLanguage(Json::object(), "SRSModel-en-1.0", [&](const QString& e) { error = e; },
                                             nullptr, &cancel);
  // Cancelling only after the second request reaches the server ensures the transfer has started.
  ASSERT_TRUE(TestSupport::waitUntil([this] { return server.requests().size() == 2; }));
  cancel.cancel();
  ASSERT_TRUE(TestSupport::waitUntil([&task] { return task.isReady(); }, 2000));
  EXPECT_FALSE(QCoro::waitFor(task));
  // A cancel makes the download return false without calling the error callback.
  EXPECT_TRUE(error.isEmpty()) << error.toStdString();
  EXPECT_EQ(tree(documents), before);
}

// A deletion is file work for the engine's thread: it waits there behind a model that loads, and
// the event loop goes on meanwhile.
TEST_F(VoiceLanguagesTest, DeletingAFolderRunsOnTheEngineThread) {
  const QString slow = makeLanguage("SRSModel-fr-1.0");
  // The standin-delay-ms file holds 300, which the engine library reads as a load delay, so the fr
  // model is still loading when the deletion is queued.
  TestSupport::writeFile(QDir(slow).filePath("standin-delay-ms"), "300");
  makeLanguage("SRSModel-en-1.0");
  auto loading = service->createModel(slow, "fr");
  auto deleting = service->deleteVoiceLanguage("SRSModel-en-1.0");
  // The folder still exists right after the call, so the deletion did not run on the event loop at
  // call time.
  EXPECT_TRUE(QFileInfo::exists(QDir(service->basePath()).filePath("SRSModel-en-1.0"))) << "deleted on the event loop";
  QCoro::waitFor(deleting);
  QCoro::waitFor(loading);
  // Once both tasks are done, en is gone and only the loading fr language is listed.
  EXPECT_FALSE(QFileInfo::exists(QDir(service->basePath()).filePath("SRSModel-en-1.0")));
  QStringList ids;
  for (const VoiceLanguage& l : service->getVoiceLanguages()) ids << l.modelId;
  EXPECT_EQ(ids, QStringList({"SRSModel-fr-1.0"}));
}

TEST_F(VoiceLanguagesTest, WithoutAVendorServiceNothingIsAskedAndTheLogSaysWhy) {
  TestSupport::loadTranslations();
  // An empty Config means no vendor web service is set.
  service->setApiConfig(ApiHelper::Config{});
  const QString expected = "This build cannot download Voice Languages: no vendor web service is set";
  QString listed, downloaded;
  QCoro::waitFor(service->fetchVoiceLanguages(Json::object(), [&](const QString& e) { listed = e; }, nullptr));
  EXPECT_FALSE(QCoro::waitFor(service->downloadVoiceLanguage(Json::object(), "SRSModel-en-1.0",
                                                             [&](const QString& e) { downloaded = e; }, nullptr)));
  EXPECT_EQ(listed, expected);
  EXPECT_EQ(downloaded, expected);
  // Neither the listing nor the download sends a request; both report the same English text.
  EXPECT_TRUE(server.requests().isEmpty());
  // The reason is logged once at error level under the SRS tag.
  EXPECT_EQ(srsLog().filter("vendor").value(0), "[E] [SRS] No vendor web service is set in this build: Voice Languages cannot be downloaded");
}

TEST(VoiceLanguageArchive, EntryNamesThatStayInsideTheFolder) {
  // A trailing slash for folders, spaces and non-ASCII letters are all accepted.
  for (const char* good : {"model/", "model/am/final.mdl", "test/a b.pcm", "été.txt"})
    EXPECT_TRUE(VoiceLanguageArchive::isSafeEntryName(good)) << good;
  // Refused names are: empty, absolute, a ".." or "." part, a backslash, a drive-like colon, and
  // an empty part between two slashes.
  for (const char* bad : {"", "/abs", "a/../b", "..", "./x", "a\\b", "C:x", "a//b"})
    EXPECT_FALSE(VoiceLanguageArchive::isSafeEntryName(bad)) << bad;
}
}  // namespace
