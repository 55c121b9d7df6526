// The editor's remote paths through the real service: a controller's link to a host whose editor
// is reached by the application's own wiring, over 127.0.0.1.
#include <gtest/gtest.h>
#include <QDir>
#include "core/fake_prompts.h"
#include "core/service_registry.h"
#include "core/utils/file_helper.h"
#include "globals/controllers/app_profile.h"
#include "globals/controllers/global_controller.h"
#include "globals/models/universal_document.h"
#include "globals/models/universal_script.h"
#include "modules/editor/editor_controller.h"
#include "modules/editor/editor_remote_link.h"
#include "routes/remote_hooks.h"
#include "support/remote_pair.h"
#include "support/test_support.h"
#include "translations/app_translations.h"

using TestSupport::waitUntil;

TEST(EditorRemoteLinkTest, TheControllersLinkSendsAndFetchesDocumentsAndReportsTheLinksEnd) {
  AppTranslations::setCurrentLocale(QLocale(QStringLiteral("en_US")));
  GlobalController::resetStaticForTesting();
  GlobalController::setAppProfile(std::make_unique<AppProfile>());
  FakePrompts prompts;
  Prompts::setInstance(&prompts);
  QDir(FileHelper::getCacheRemoteDirectory()).removeRecursively();
  GlobalController global;
  TestSupport::RemotePair pair;
  RemoteHooks::install();
  auto* hostEditor = ServiceRegistry::instance().put(std::make_unique<EditorController>(&global, pair.host.get()));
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

  std::vector<std::pair<std::optional<QString>, int>> fetched;
  link.requestDocument([&fetched](std::optional<QString> json, int offset) { fetched.push_back({json, offset}); });
  ASSERT_TRUE(waitUntil([&] { return !fetched.empty(); }));
  ASSERT_TRUE(fetched.front().first);
  EXPECT_EQ(UniversalDocument::fromText(*fetched.front().first)->scripts.at(0)->name, QStringLiteral("Talk"));
  EXPECT_EQ(fetched.front().second, -1);  // no script editor is open on the host

  bool lost = false;
  QObject::connect(&link, &EditorRemoteLink::connectionLost, &link, [&lost] { lost = true; });
  ASSERT_FALSE(pair.controller->disconnectClient());
  EXPECT_TRUE(waitUntil([&] { return lost; }));
  EXPECT_FALSE(link.isConnected());

  ServiceRegistry::instance().clear();
  RemoteManagerService::setHooks({});
  Prompts::setInstance(nullptr);
  GlobalController::resetStaticForTesting();
}
