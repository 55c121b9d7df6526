// A script of megabytes prompted through a host and a controller in one process, paired over real
// sockets on 127.0.0.1: a program of its own, as it lays the script out twice.
#include <gtest/gtest.h>
#include <QApplication>
#include "core/fake_prompts.h"
#include "core/service_registry.h"
#include "globals/controllers/app_profile.h"
#include "globals/controllers/global_controller.h"
#include "globals/models/properties.h"
#include "globals/models/remote_commands.h"
#include "globals/models/universal_document.h"
#include "globals/models/voice_scroll.h"
#include "modules/prompter/controller_prompter_interface.h"
#include "modules/prompter/host_prompter_interface.h"
#include "modules/prompter/input_registry.h"
#include "modules/prompter/prompter_controller.h"
#include "support/prompter_pair.h"
#include "support/test_support.h"
#include "translations/app_translations.h"

using TestSupport::waitUntil;

namespace {
class RemoteLongScriptTest : public ::testing::Test, protected TestSupport::PrompterPair {
 protected:
  void SetUp() override {
    AppTranslations::setCurrentLocale(QLocale(QStringLiteral("en_US")));
    GlobalController::resetStaticForTesting();
    GlobalController::setAppProfile(std::make_unique<AppProfile>());
    Prompts::setInstance(&prompts);
    ServiceRegistry::instance().put(std::make_unique<GlobalController>());
    setUpPrompters();
    // Both prompters lay the script out in this one process, which hears nothing meanwhile: only a
    // link that fails may close here, not one that was silent while the other side worked.
    RemoteTimings patient = TestSupport::quickRemoteTimings();
    patient.silenceMs = 600000;
    pair.host->setTimings(patient);
    pair.controller->setTimings(patient);
    ASSERT_TRUE(pair.pair());
  }
  void TearDown() override {
    closePrompters();
    tearDownPrompters();
    Prompts::setInstance(nullptr);
    GlobalController::resetStaticForTesting();
  }

  FakePrompts prompts;
};
}  // namespace

// The set-up carries the document and the answer the laid-out script once, each a frame the
// other side takes, and both prompters run on one link.
TEST_F(RemoteLongScriptTest, AFourMegabyteScriptIsPromptedOnBothAndTheLinkStays) {
  auto doc = UniversalDocument::empty(Properties::defaults());
  std::string text;
  for (int i = 0; text.size() < 4u * 1024 * 1024; ++i)
    text += "A line of the long script that the presenter reads aloud, number " + std::to_string(i) + ".\n";
  doc->addScript(dumpJson(Json::array({Json{{"insert", text}}})), QStringLiteral("Long"));
  doc->activeScriptIndex = 0;
  open(controllerSide, pair.controller.get(),
       PrompterController::routeArguments(0, FullScreenMode::no, false, QString::fromUtf8(doc->toText()),
                                          VoiceScroll().toJsonText()));
  // Every command that reaches the controller, as it arrives.
  QList<Json> atController;
  captureAtController(atController);
  navigator->push(QStringLiteral("/prompter"));
  ASSERT_TRUE(waitUntil([this] { return (started(controllerSide) && started(hostSide)) || controllerSide.left; }, 240000));
  EXPECT_FALSE(controllerSide.controller->errorText());
  ASSERT_TRUE(started(controllerSide) && started(hostSide));
  EXPECT_TRUE(pair.controller->clientConnected());
  EXPECT_TRUE(pair.host->hasAcceptedConnections());
  EXPECT_EQ(controllerSide.controller->layout()->lines.size(), hostSide.controller->layout()->lines.size());
  EXPECT_EQ(controllerSide.controller->layout()->allLinesHeight, hostSide.controller->layout()->allLinesHeight);

  Json answer;
  for (const Json& c : atController)
    if (c.value("type", std::string()) == "serverResponseChangeScript") answer = c;
  ASSERT_TRUE(answer.is_object());
  const qint64 bytes = RemoteFrames::commandFrameBytes(QString::fromStdString(dumpJsonStd(answer)));
  // The script once, and no line's text in the diagnostics.
  EXPECT_LT(bytes, qint64(text.size()) * 2);
  EXPECT_FALSE(answer["setupScriptResult"]["diag"].contains("lines"));
  EXPECT_EQ(answer["setupScriptResult"]["diag"]["lines.length"], Json(qint64(hostSide.controller->layout()->lines.size())));
  EXPECT_LE(bytes, ControllerPrompterInterface::changeScriptAnswerBound(*doc->scripts[0], 600));
  EXPECT_TRUE(RemoteFrames::fitsPeer(bytes));

  // Driven from the controller, followed from the host.
  ScriptState& host = hostSide.controller->scriptState();
  const bool paused = host.isPaused;
  controllerSide.controller->handleInput(InputRegistry::panelCommand(PrompterActions::togglePause));
  ASSERT_TRUE(waitUntil([&] { return hostSide.controller->scriptState().isPaused != paused; }));
  for (int i = 0; i < 5; ++i) {
    hostSide.ticker->advance();
    controllerSide.ticker->advance();
    TestSupport::pump(2);
  }
  EXPECT_TRUE(waitUntil([&] { return controllerSide.controller->scriptState().isPaused != paused; }));
  EXPECT_TRUE(pair.controller->clientConnected());
}

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  TestSupport::useTestPaths();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
