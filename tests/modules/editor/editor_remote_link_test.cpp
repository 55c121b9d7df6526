// The editor's remote paths through the real service: a controller's link to a host whose editor
// is reached by the application's own wiring, over 127.0.0.1.
#include <gtest/gtest.h>
#include <QDir>
#include <QTemporaryDir>
#include <functional>
#include "core/fake_prompts.h"
#include "core/service_registry.h"
#include "core/utils/fake_file_picker.h"
#include "core/utils/file_helper.h"
#include "globals/controllers/app_profile.h"
#include "globals/controllers/global_controller.h"
#include "globals/models/universal_document.h"
#include "globals/models/universal_script.h"
#include "modules/editor/editor_controller.h"
#include "modules/editor/editor_remote_link.h"
#include "routes/remote_hooks.h"
#include "support/english_app_scope.h"
#include "support/remote_pair.h"
#include "support/test_support.h"
#include "translations/app_translations.h"

using TestSupport::waitUntil;

namespace {
class EditorRemoteLinkTest : public ::testing::Test {
 protected:
  void SetUp() override { global = std::make_unique<GlobalController>(); }
  void TearDown() override {
    global.reset();
    ServiceRegistry::instance().clear();
  }
  TestSupport::EnglishAppScope app;
  FakePrompts& prompts = app.prompts;
  std::unique_ptr<GlobalController> global;
};
}  // namespace

TEST_F(EditorRemoteLinkTest, TheControllersLinkSendsAndFetchesDocumentsAndReportsTheLinksEnd) {
  QDir(FileHelper::getCacheRemoteDirectory()).removeRecursively();
  TestSupport::RemotePair pair;
  RemoteHooks::install();
  auto* hostEditor = ServiceRegistry::instance().put(std::make_unique<EditorController>(global.get(), pair.host.get()));
  hostEditor->onInit();
  ASSERT_TRUE(pair.pair());

  RemoteServiceLink link(pair.controller.get());
  ASSERT_TRUE(link.isConnected());
  auto doc = UniversalDocument::empty(Properties::defaults());
  doc->addScript(dumpJson(Json::array({Json{{"insert", "From the laptop\n"}}})), QStringLiteral("Talk"));
  const QByteArray bytes = doc->toText();
  Json payload = Json::object();
  payload["path"] = "/home/presenter/talk.kvnd";
  payload["name"] = "talk.kvnd";
  payload["bytes"] = bytes.toBase64().toStdString();
  std::vector<std::optional<QString>> sent;
  link.sendDocument(payload, [&sent](std::optional<QString> error) { sent.push_back(error); });
  ASSERT_TRUE(waitUntil([&] { return !sent.empty(); }));
  EXPECT_EQ(sent.front(), std::nullopt);
  ASSERT_NE(hostEditor->activeDocument(), nullptr);
  EXPECT_EQ(hostEditor->activeDocument()->scripts.at(0)->name, QStringLiteral("Talk"));
  EXPECT_EQ(hostEditor->remotePath(), QStringLiteral("/home/presenter/talk.kvnd"));
  // Kept for the editor to show, not saved by the host's user.
  for (const SnackbarRequest& shown : prompts.snackbars())
    EXPECT_FALSE(shown.message.contains(QStringLiteral("successfully saved"))) << shown.message.toStdString();

  std::vector<std::pair<std::optional<QString>, int>> fetched;
  link.requestDocument([&fetched](std::optional<QString> json, int offset, std::optional<QString>) { fetched.push_back({json, offset}); });
  ASSERT_TRUE(waitUntil([&] { return !fetched.empty(); }));
  ASSERT_TRUE(fetched.front().first);
  EXPECT_EQ(UniversalDocument::fromText(*fetched.front().first)->scripts.at(0)->name, QStringLiteral("Talk"));
  EXPECT_EQ(fetched.front().second, -1);  // no script editor is open on the host

  bool lost = false;
  QObject::connect(&link, &EditorRemoteLink::connectionLost, &link, [&lost] { lost = true; });
  ASSERT_FALSE(pair.controller->disconnectClient());
  EXPECT_TRUE(waitUntil([&] { return lost; }));
  EXPECT_FALSE(link.isConnected());
}

// Through the real link: a host that takes the link and never answers a document request is
// reported as not answering, for both requests that wait for it.
TEST_F(EditorRemoteLinkTest, AHostThatNeverAnswersADocumentRequestIsReportedAsNotAnswering) {
  TestSupport::HandMadeHost host;
  auto controller = TestSupport::loopbackService();
  ASSERT_FALSE(QCoro::waitFor(controller->connectClient(host.hostId())));
  EditorController editor(global.get(), controller.get());
  editor.onInit();
  editor.progressTimeoutMs = 200;
  for (const bool prompterOnHost : {false, true}) {
    const size_t before = prompts.snackbars().size();
    QCoro::waitFor(prompterOnHost ? editor.startPrompterOnHost() : editor.openHostDocument());
    EXPECT_EQ(prompts.openCount(), 1);
    ASSERT_TRUE(waitUntil([&] { return prompts.snackbars().size() > before; }));
    EXPECT_EQ(prompts.snackbars().back().message, QStringLiteral("The Host did not answer in time")) << prompterOnHost;
    EXPECT_EQ(prompts.openCount(), 0);
  }
}

// On the host the links of controllers come and go without the editor hearing of it; its own link
// to a host is what changes its Open Host entries.
TEST_F(EditorRemoteLinkTest, OnlyThisDevicesOwnLinkToAHostChangesWhatTheEditorShows) {
  TestSupport::RemotePair pair;
  ASSERT_TRUE(pair.activate());
  RemoteServiceLink atHost(pair.host.get());
  RemoteServiceLink atController(pair.controller.get());
  int hostChanges = 0, controllerChanges = 0;
  QObject::connect(&atHost, &EditorRemoteLink::stateChanged, &atHost, [&hostChanges] { ++hostChanges; });
  QObject::connect(&atController, &EditorRemoteLink::stateChanged, &atController, [&controllerChanges] { ++controllerChanges; });
  for (int i = 0; i < 20; ++i) {
    TestSupport::RawPeer peer;
    ASSERT_TRUE(peer.open(pair.hostId));
    ASSERT_TRUE(waitUntil([&] { return pair.host->serverConnections().size() == 1; }));
    peer.socket.close();
    ASSERT_TRUE(waitUntil([&] { return pair.host->serverConnections().isEmpty(); }));
  }
  ASSERT_TRUE(pair.connect());
  EXPECT_EQ(hostChanges, 0);
  EXPECT_EQ(controllerChanges, 1);
  ASSERT_FALSE(pair.controller->disconnectClient());
  ASSERT_TRUE(waitUntil([&] { return !pair.controller->clientConnected(); }));
  EXPECT_EQ(controllerChanges, 2);
}

// Through the controller's editor and the real link: a document too large for one frame of the
// link is sent by neither device; the user who asked for it is told why, and the link stays up.
TEST_F(EditorRemoteLinkTest, ADocumentTooLargeForTheLinkIsNotSentAndTheUserIsToldEitherWay) {
  auto profile = std::make_unique<AppProfile>();
  profile->appTitle = QStringLiteral("Kestrivane Remote");
  profile->profileMode = ProfileModes::remote;
  GlobalController::resetStaticForTesting();
  GlobalController::setAppProfile(std::move(profile));
  FakeFilePicker picker;
  FilePicker::setInstance(&picker);
  struct Restore {
    ~Restore() { FilePicker::setInstance(nullptr); }
  } restore;
  const QString tooLarge = QStringLiteral("This document is too large to send to the other device: the link carries at most 16 MiB at once");
  // The host's editor is a seam here: its document is what the host sends.
  TestSupport::HostDocumentTooLarge host;
  TestSupport::RemotePair pair;
  ASSERT_TRUE(pair.pair());
  EditorController editor(global.get(), pair.controller.get());
  editor.onInit();

  QTemporaryDir dir;
  const QString large = dir.filePath(QStringLiteral("large.kvnd"));
  ASSERT_TRUE(TestSupport::writeFile(large, QByteArray(13 * 1024 * 1024, 'd')));
  const struct {
    const char* what;
    std::function<QCoro::Task<>()> ask;
  } asks[] = {
      {"sending a file to the host", [&] {
         picker.answer(large);
         return editor.openDocument();
       }},
      {"opening the host's document", [&] { return editor.openHostDocument(); }},
      {"starting the prompter on the host", [&] { return editor.startPrompterOnHost(); }},
  };
  for (const auto& a : asks) {
    const size_t before = prompts.snackbars().size();
    QCoro::waitFor(a.ask());
    ASSERT_TRUE(waitUntil([&] { return prompts.snackbars().size() > before && prompts.openCount() == 0; }, 20000)) << a.what;
    EXPECT_EQ(prompts.snackbars().back().message, tooLarge) << a.what;
    EXPECT_EQ(prompts.snackbars().size(), before + 1) << a.what;
    EXPECT_TRUE(pair.controller->clientConnected()) << a.what;
    EXPECT_TRUE(pair.host->hasAcceptedConnections()) << a.what;
  }
  EXPECT_EQ(host.opened, 0);
}
