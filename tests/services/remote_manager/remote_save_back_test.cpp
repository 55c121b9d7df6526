// What a host may write back on the controller: only over a file sent to that host on that
// link, only a document, whole or not at all, and "saved" only when it was.
#include <gtest/gtest.h>
#include <QDir>
#include <QTemporaryDir>
#include "core/fake_prompts.h"
#include "globals/models/properties.h"
#include "globals/models/universal_document.h"
#include "support/rogue_host.h"
#include "support/test_support.h"
#include "translations/app_translations.h"

using TestSupport::RogueHost;
using TestSupport::waitUntil;

namespace {
// Builds document text with a single script named scriptName that holds `lines` insert operations,
// so a caller can choose how large the file is.
QByteArray documentOf(const QString& scriptName, int lines) {
  auto doc = UniversalDocument::empty(Properties::defaults());
  Json ops = Json::array();
  for (int i = 0; i < lines; ++i) ops.push_back(Json{{"insert", "Line " + std::to_string(i) + " of what the presenter reads.\n"}});
  doc->addScript(dumpJson(ops), scriptName);
  return doc->toText();
}

class RemoteSaveBackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The English locale makes the snackbar texts match the literal strings compared in
    // savedMessages and in the error check.
    AppTranslations::setCurrentLocale(QLocale(QStringLiteral("en_US")));
    Prompts::setInstance(&prompts);
  }
  // The instance is cleared so that no later test reaches this fixture's prompts after they are
  // destroyed.
  void TearDown() override { Prompts::setInstance(nullptr); }

  // A file of the presenter's, sent to the host on the controller's present link.
  QString send(const QString& relativePath, const QByteArray& bytes) {
    // The file is written to disk first, and its absolute path goes into the payload. Save
    // requests later name that same path, and the controller compares them with what it sent.
    const QString path = dir.filePath(relativePath);
    EXPECT_TRUE(TestSupport::writeFile(path, bytes));
    Json payload = Json::object();
    payload["path"] = toStd(path);
    payload["name"] = toStd(relativePath.section(QLatin1Char('/'), -1));
    payload["bytes"] = bytes.toBase64().toStdString();
    controller->clientRemoteSendDocumentRequest(payload);
    return path;
  }
  bool connectTo(const QString& hostId) {
    // Success needs both an empty or false result from the awaited connect and the controller
    // reporting itself connected.
    return !QCoro::waitFor(controller->connectClient(hostId)) && controller->clientConnected();
  }
  int savedMessages() const {
    int count = 0;
    for (const SnackbarRequest& s : prompts.snackbars())
      if (s.message == QStringLiteral("Saved Document from Host has been receved")) ++count;
    return count;
  }
  // Waits for the controller to have dealt with everything the rogue sent before a marker frame.
  void settle(RogueHost& rogue) {
    // The marker is answered only after every earlier frame from the rogue has been handled, so a
    // new frame arriving means the preceding save requests were dealt with.
    const int before = int(rogue.frames.size());
    rogue.link->sendTextMessage(RemoteMessage{QString::fromLatin1(RemoteActions::clientInfoRequest), Json::object()}.toJson());
    ASSERT_TRUE(waitUntil([&] { return rogue.frames.size() > before; }));
  }
  QStringList filesInDir() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden); }

  FakePrompts prompts;
  QTemporaryDir dir;
  std::unique_ptr<RemoteManagerService> controller = TestSupport::loopbackService();
};
}  // namespace

TEST_F(RemoteSaveBackTest, AHostMetLaterCannotWriteOverWhatWasSentToAnother) {
  RemoteManagerService::Hooks hooks;
  // The trusted host's hook opens nothing. ClearHooks resets the static hooks when the test ends,
  // even when an assertion returns early.
  hooks.openDocumentFromRemote = [](Json, QObject*) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
  RemoteManagerService::setHooks(hooks);
  struct ClearHooks {
    ~ClearHooks() { RemoteManagerService::setHooks({}); }
  } clearHooks;
  TestSupport::RemotePair trusted;
  // The pair's own controller is dropped, so the fixture's controller is the one that connects to
  // the trusted host.
  trusted.controller.reset();
  ASSERT_TRUE(trusted.activate());
  ASSERT_TRUE(connectTo(trusted.hostId));
  ASSERT_TRUE(waitUntil([&] { return trusted.host->hasAcceptedConnections(); }));
  const QByteArray talk = documentOf(QStringLiteral("Talk"), 400);
  ASSERT_GT(talk.size(), 17 * 1024);
  const QString talkPath = send(QStringLiteral("talk.kvnd"), talk);
  ASSERT_FALSE(controller->disconnectClient());
  ASSERT_TRUE(waitUntil([&] { return !controller->clientConnected(); }));
  // Disconnecting forgets every path sent on that link, so a host met later finds nothing it may
  // write over.
  EXPECT_TRUE(controller->sentDocumentPaths().isEmpty());

  RogueHost rogue;
  ASSERT_TRUE(connectTo(rogue.hostId()));
  ASSERT_TRUE(waitUntil([&] { return rogue.received(RemoteActions::clientInfoResponse); }));
  // Both junk bytes and a well-formed document must be refused, because talkPath was never sent to
  // this host.
  rogue.sendSaveRequest(talkPath, "nineteen bytes here");
  rogue.sendSaveRequest(talkPath, documentOf(QStringLiteral("Replaced"), 1));
  settle(rogue);
  EXPECT_EQ(TestSupport::readFile(talkPath), talk);
  EXPECT_EQ(savedMessages(), 0);
}

TEST_F(RemoteSaveBackTest, OnItsLinkTheHostWritesOnlyADocumentOverANativeFileWholeAndSaysSoOnlyThen) {
  RogueHost rogue;
  ASSERT_TRUE(connectTo(rogue.hostId()));
  const QByteArray original = documentOf(QStringLiteral("Talk"), 40);
  const QString native = send(QStringLiteral("talk.kvnd"), original);
  const QString text = send(QStringLiteral("notes.txt"), "Plain notes\n");
  // Files are sent in order, so once the text file's payload has arrived the native one has too.
  ASSERT_TRUE(waitUntil([&] { return !rogue.sentPayload(text).is_null(); }));
  EXPECT_EQ(rogue.sentPayload(native)["bytes"], original.toBase64().toStdString());

  const struct {
    const char* what;
    QString path;
    QByteArray bytes;
  } refused[] = {
      {"text that is no document", native, "nineteen bytes here"},
      {"JSON that is no document", native, R"({"scripts":"all gone"})"},
      {"half a document", native, original.left(original.size() / 2)},
      {"a document over a text file", text, documentOf(QStringLiteral("Over text"), 2)},
  };
  // The four refusals cover junk bytes, JSON that is not a document, a truncated document, and a
  // valid document aimed at a non-native file.
  for (const auto& c : refused) rogue.sendSaveRequest(c.path, c.bytes);
  settle(rogue);
  EXPECT_EQ(TestSupport::readFile(native), original);
  EXPECT_EQ(TestSupport::readFile(text), QByteArray("Plain notes\n"));
  EXPECT_EQ(savedMessages(), 0);

  const QByteArray edited = documentOf(QStringLiteral("Edited on the host"), 60);
  rogue.sendSaveRequest(native, edited);
  ASSERT_TRUE(waitUntil([&] { return savedMessages() == 1; }));
  EXPECT_EQ(TestSupport::readFile(native), edited);
  // entryList returns names sorted, and QDir::Hidden would also list a dot-named temporary copy
  // left beside the target.
  EXPECT_EQ(filesInDir(), QStringList({"notes.txt", "talk.kvnd"}));  // no half-written copy beside it

  // A write that fails says nothing of success and leaves nothing behind.
  const QString gone = dir.filePath(QStringLiteral("gone"));
  ASSERT_TRUE(QDir().mkpath(gone));
  // The file is sent while its directory exists, and the directory is then removed so that writing
  // back must fail.
  const QString lost = send(QStringLiteral("gone/lost.kvnd"), original);
  ASSERT_TRUE(QDir(gone).removeRecursively());
  rogue.sendSaveRequest(lost, edited);
  // Waits for the error snackbar to be the most recent one, which shows the failed save has been
  // handled.
  ASSERT_TRUE(waitUntil([&] { return !prompts.snackbars().empty() && prompts.snackbars().back().message.startsWith(QStringLiteral("Error while saving the file")); }));
  EXPECT_EQ(savedMessages(), 1);
  // The failed save must not have recreated the removed directory.
  EXPECT_FALSE(QFileInfo::exists(gone));
}
