// A script of megabytes prompted through a host and a controller in one process, paired over real
// sockets on 127.0.0.1: a program of its own, as it lays the script out twice.
#include <gtest/gtest.h>
#include <QApplication>
#include <QStackedWidget>
#include <QWidget>
#include "core/async.h"
#include "core/fake_prompts.h"
#include "core/frame_ticker.h"
#include "core/navigator.h"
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
#include "support/remote_pair.h"
#include "support/test_support.h"
#include "translations/app_translations.h"

using TestSupport::waitUntil;

namespace {
struct Side {
  std::unique_ptr<PrompterController> controller;
  QPointer<ManualFrameTicker> ticker;
  bool left = false;
};

class RemoteLongScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AppTranslations::setCurrentLocale(QLocale(QStringLiteral("en_US")));
    GlobalController::resetStaticForTesting();
    GlobalController::setAppProfile(std::make_unique<AppProfile>());
    Prompts::setInstance(&prompts);
    ServiceRegistry::instance().put(std::make_unique<GlobalController>());
    stack = std::make_unique<QStackedWidget>();
    navigator = std::make_unique<Navigator>(stack.get());
    Navigator::setInstance(navigator.get());
    navigator->setRoutes({{QStringLiteral("/editor"), [] { return new QWidget; }, {}, RouteTransition::none},
                          {QStringLiteral("/prompter"), [] { return new QWidget; },
                           {{}, [this] { close(controllerSide); }}, RouteTransition::none}});
    navigator->replace(QStringLiteral("/editor"));
    RemoteManagerService::Hooks hooks;
    hooks.setupPrompter = [this](const ClientRequestSetupCommand& c) {
      hostSide.controller.reset();
      open(hostSide, pair.host.get(),
           PrompterController::routeArguments(int(c.editorCursorOffset), enumFromName<FullScreenMode>(c.fullScreenMode),
                                              true, c.universalDocument, c.voiceScroll));
    };
    RemoteManagerService::setHooks(hooks);
    // Both prompters lay the script out in this one process, which hears nothing meanwhile: only a
    // link that fails may close here, not one that was silent while the other side worked.
    RemoteTimings patient = TestSupport::quickRemoteTimings();
    patient.silenceMs = 600000;
    pair.host->setTimings(patient);
    pair.controller->setTimings(patient);
    ASSERT_TRUE(pair.pair());
  }
  void TearDown() override {
    for (Side* side : {&controllerSide, &hostSide}) close(*side);
    for (Side* side : {&controllerSide, &hostSide})
      if (side->controller) waitUntil([side] { return side->controller->isClosed(); });
    controllerSide.controller.reset();
    hostSide.controller.reset();
    RemoteManagerService::setHooks({});
    Navigator::setInstance(nullptr);
    navigator.reset();
    ServiceRegistry::instance().clear();
    Prompts::setInstance(nullptr);
    GlobalController::resetStaticForTesting();
  }
  void open(Side& side, RemoteManagerService* service, QVariantMap args) {
    side.controller = std::make_unique<PrompterController>(std::move(args));
    side.controller->setRemoteManagerService(service);
    side.controller->setTickerFactory([&side](QObject* parent) { return side.ticker = new ManualFrameTicker(parent); });
    side.controller->setLeaveRouteHandler([this, &side] {
      if (&side == &controllerSide && navigator->currentRoute() == QLatin1String("/prompter")) navigator->back();
      else close(side);
    });
    side.controller->onInit();
    side.controller->onViewResized({800, 600});
    side.controller->attachScrollView([](double) {}, 600);
    side.controller->onReady();
  }
  void close(Side& side) {
    if (!side.controller || side.controller->isClosing()) return;
    side.left = true;
    spawn(side.controller->onClose());
  }
  static bool started(const Side& side) { return side.controller && side.controller->configureState() == ConfigureStates::start; }

  FakePrompts prompts;
  std::unique_ptr<QStackedWidget> stack;
  std::unique_ptr<Navigator> navigator;
  TestSupport::RemotePair pair;
  Side controllerSide, hostSide;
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
  QPointer<ControllerPrompterInterface> role = controllerSide.controller->controllerInterface();
  pair.controller->clientAddPrompterCommandListener(
      [&atController, role](const QString& d) {
        atController.append(parseJson(d));
        if (role) role->onCommand(d);
      },
      [role](const RemoteTickValues& v) {
        if (role) role->onTickValues(v);
      },
      role);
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
