// A host and a controller prompter in one process, paired over real sockets on 127.0.0.1.
#include <gtest/gtest.h>
#include <QStackedWidget>
#include <QWidget>
#include "core/async.h"
#include "core/fake_prompts.h"
#include "core/frame_ticker.h"
#include "core/navigator.h"
#include "core/service_registry.h"
#include "globals/controllers/app_profile.h"
#include "globals/controllers/global_controller.h"
#include "globals/models/bookmark_embed.h"
#include "globals/models/bookmark_shortcut.h"
#include "globals/models/input_commands.h"
#include "globals/models/properties.h"
#include "globals/models/remote_commands.h"
#include "globals/models/universal_document.h"
#include "modules/prompter/controller_prompter_interface.h"
#include "modules/prompter/host_prompter_interface.h"
#include "modules/prompter/prompter_controller.h"
#include "support/remote_pair.h"
#include "support/test_support.h"
#include "translations/app_translations.h"

using TestSupport::waitUntil;

namespace {
constexpr qint64 keyB = 'b';
constexpr qint64 keyU = 'u';  // assigned on the host only

// Two scripts, both paused at speed 0; the first long, with a bookmark on "b" near its end.
QString documentJson() {
  auto doc = UniversalDocument::empty(Properties::defaults());
  doc->properties->setPrompterInitialScrollPaused(true);
  doc->properties->setPrompterInitialSpeedIndex(0);
  Json ops = Json::array();
  for (int i = 0; i < 40; ++i) ops.push_back(Json{{"insert", "Line " + std::to_string(i) + " of the opening script.\n"}});
  ops.push_back(Json{{"insert", BookmarkEmbed::blockEmbed(QStringLiteral("Close"), BookmarkShortcut::keyboard(keyB))}});
  ops.push_back(Json{{"insert", "\n"}});
  for (int i = 0; i < 10; ++i) ops.push_back(Json{{"insert", "Closing line " + std::to_string(i) + ".\n"}});
  doc->addScript(dumpJson(ops), QStringLiteral("Opening"));
  doc->addScript(dumpJson(Json::array({Json{{"insert", "one\ntwo\nthree\n"}}})), QStringLiteral("Weather"));
  doc->activeScriptIndex = 0;
  return QString::fromUtf8(doc->toText());
}

struct Side {
  std::unique_ptr<PrompterController> controller;
  QPointer<ManualFrameTicker> ticker;
  bool left = false;  // the route was left
};

class RemoteRolesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    AppTranslations::setCurrentLocale(QLocale(QStringLiteral("en_US")));
    GlobalController::resetStaticForTesting();
    GlobalController::setAppProfile(std::make_unique<AppProfile>());
  }
  static void TearDownTestSuite() { GlobalController::resetStaticForTesting(); }

  void SetUp() override {
    Prompts::setInstance(&prompts);
    global = ServiceRegistry::instance().put(std::make_unique<GlobalController>());
    // The controller's prompter is the current route, so that the host can close it.
    stack = std::make_unique<QStackedWidget>();
    navigator = std::make_unique<Navigator>(stack.get());
    Navigator::setInstance(navigator.get());
    navigator->setRoutes({{QStringLiteral("/editor"), [] { return new QWidget; }, {}, RouteTransition::none},
                          {QStringLiteral("/prompter"), [] { return new QWidget; },
                           {{}, [this] { closeSide(controllerSide); }}, RouteTransition::none}});
    navigator->replace(QStringLiteral("/editor"));
    RemoteManagerService::Hooks hooks;
    hooks.setupPrompter = [this](const ClientRequestSetupCommand& c) {
      setupRequests++;
      hostSide.controller.reset();
      open(hostSide, pair.host.get(),
           PrompterController::routeArguments(int(c.editorCursorOffset), enumFromName<FullScreenMode>(c.fullScreenMode),
                                              true, c.universalDocument, c.voiceScroll));
      // Every command that reaches the host, as it arrives.
      auto original = pair.host->serverPrompterCommandListener;
      pair.host->serverSetPrompterCommandListener(hostSide.controller->hostInterface(), [this, original](const QString& d) {
        atHost.append(parseJson(d));
        original(d);
      });
    };
    RemoteManagerService::setHooks(hooks);
    ASSERT_TRUE(pair.pair());
  }
  void TearDown() override {
    for (Side* side : {&controllerSide, &hostSide}) closeSide(*side);
    controllerSide.controller.reset();
    hostSide.controller.reset();
    RemoteManagerService::setHooks({});
    Navigator::setInstance(nullptr);
    navigator.reset();
    ServiceRegistry::instance().clear();
    Prompts::setInstance(nullptr);
  }

  void open(Side& side, RemoteManagerService* service, QVariantMap args) {
    side.controller = std::make_unique<PrompterController>(std::move(args));
    side.controller->setRemoteManagerService(service);
    side.controller->setTickerFactory([&side](QObject* parent) { return side.ticker = new ManualFrameTicker(parent); });
    side.controller->setLeaveRouteHandler([this, &side] {
      if (&side == &controllerSide && navigator->currentRoute() == QLatin1String("/prompter")) navigator->back();
      else closeSide(side);
    });
    side.controller->onInit();
    side.controller->onViewResized({800, 600});
    side.controller->attachScrollView([](double) {}, 600);  // as the page does
    side.controller->onReady();
  }
  void closeSide(Side& side) {
    if (!side.controller || side.controller->isClosing()) return;
    side.left = true;
    spawn(side.controller->onClose());
  }
  // The controller's run from the editor; both sides reach the start state.
  void startRun() {
    open(controllerSide, pair.controller.get(),
         PrompterController::routeArguments(0, FullScreenMode::no, false, documentJson(), VoiceScroll().toJsonText()));
    navigator->push(QStringLiteral("/prompter"));
    ASSERT_EQ(controllerSide.controller->prompterMode(), PrompterModes::controller);
    ASSERT_TRUE(waitUntil([this] { return started(controllerSide) && started(hostSide); }, 5000));
  }
  static bool started(const Side& side) {
    return side.controller && side.controller->configureState() == ConfigureStates::start;
  }
  void frames(int count) {
    for (int i = 0; i < count; ++i) {
      hostSide.ticker->advance();
      controllerSide.ticker->advance();
      TestSupport::pump(2);
    }
  }
  ScriptState& hostState() { return hostSide.controller->scriptState(); }
  ScriptState& controllerState() { return controllerSide.controller->scriptState(); }
  void press(Side& side, qint64 key) { side.controller->handleInput(std::make_shared<KeyboardInputCommand>(key)); }
  int received(const char* type) const {
    int n = 0;
    for (const Json& c : atHost) n += c.value("type", std::string()) == type ? 1 : 0;
    return n;
  }
  bool snackbarShows(const QString& text) const {
    for (const SnackbarRequest& s : prompts.snackbars())
      if (s.message == text) return true;
    return false;
  }

  FakePrompts prompts;
  GlobalController* global = nullptr;
  std::unique_ptr<QStackedWidget> stack;
  std::unique_ptr<Navigator> navigator;
  TestSupport::RemotePair pair;
  Side controllerSide, hostSide;
  QList<Json> atHost;
  int setupRequests = 0;
};
}  // namespace

TEST_F(RemoteRolesTest, TheHandshakeLaysOutOneScriptOnBothAndTheControllerFollowsTheHost) {
  // Assignments as each device has them: "u" means nothing on the controller, scrollUp on the host.
  open(controllerSide, pair.controller.get(),
       PrompterController::routeArguments(0, FullScreenMode::no, false, documentJson(), VoiceScroll().toJsonText()));
  navigator->push(QStringLiteral("/prompter"));
  for (auto& [action, commands] : global->appSettings.actionAssignments)
    if (action == PrompterActions::scrollUp) commands.append(std::make_shared<KeyboardInputCommand>(keyU));
  ASSERT_TRUE(waitUntil([this] { return started(controllerSide) && started(hostSide); }, 5000));
  EXPECT_EQ(setupRequests, 1);
  EXPECT_EQ(hostSide.controller->prompterMode(), PrompterModes::host);
  EXPECT_EQ(controllerSide.controller->activeScriptIndex(), 0);
  EXPECT_EQ(hostSide.controller->activeScriptIndex(), 0);
  ASSERT_TRUE(controllerSide.controller->hostDeviceSize());
  EXPECT_EQ(controllerSide.controller->layout()->remoteViewSize, *controllerSide.controller->hostDeviceSize());
  EXPECT_EQ(controllerSide.controller->layout()->allLinesHeight, hostSide.controller->layout()->allLinesHeight);
  EXPECT_EQ(received("clientEvent"), 1);  // prompterReady

  press(controllerSide, keyU);
  ASSERT_TRUE(waitUntil([this] { return !hostState().isPaused; }));
  EXPECT_EQ(received("keyboardInput"), 1);
  EXPECT_EQ(hostState().speedIndex, 1);
  frames(20);
  // The controller holds the host's position of its last frame.
  const double sent = hostSide.controller->hostInterface()->lastSentTickValues().pos;
  EXPECT_GT(sent, 0.0);
  ASSERT_TRUE(waitUntil([this, sent] { return controllerState().pos == sent; }));
  EXPECT_FALSE(controllerState().isPaused);
  EXPECT_EQ(controllerState().speedIndex, 1);

  // A bookmark shortcut jumps on the controller at once and, forwarded, on the host.
  press(controllerSide, keyB);
  const double bookmark = controllerState().bookmarks.at(0).y;
  EXPECT_EQ(controllerState().activeBookmarkIndex, 0);
  ASSERT_TRUE(waitUntil([this] { return hostState().activeBookmarkIndex == 0; }));
  EXPECT_EQ(received("keyboardInput"), 2);
  EXPECT_GT(bookmark, 0.0);
}

TEST_F(RemoteRolesTest, AScriptSwitchIsAskedForAndNotForwardedAsAnInput) {
  startRun();
  atHost.clear();
  controllerSide.controller->handleInput(InputRegistry::panelCommand(PrompterActions::toScriptWithParameter, 1));
  EXPECT_EQ(controllerSide.controller->configureState(), ConfigureStates::loading);
  ASSERT_TRUE(waitUntil([this] { return received("clientRequestChangeScript") == 1; }));
  ASSERT_TRUE(waitUntil([this] { return started(controllerSide) && started(hostSide); }));
  EXPECT_EQ(controllerSide.controller->activeScriptIndex(), 1);
  EXPECT_EQ(hostSide.controller->activeScriptIndex(), 1);
  EXPECT_EQ(received("panelInput"), 0);
  // A request for the script already shown, or for one the document does not have, sends nothing.
  controllerSide.controller->controllerInterface()->toScript(1);
  controllerSide.controller->controllerInterface()->toScript(7);
  TestSupport::pump(400);
  EXPECT_EQ(received("clientRequestChangeScript"), 1);
}

TEST_F(RemoteRolesTest, TickValuesOfTheWrongFormAreDroppedAndTheHostSendsOnlyChanges) {
  startRun();
  frames(2);
  const RemoteTickValues before = hostSide.controller->hostInterface()->lastSentTickValues();
  EXPECT_TRUE(before.isPaused);
  frames(10);  // paused, not moving: nothing changes, nothing is sent
  EXPECT_EQ(hostSide.controller->hostInterface()->lastSentTickValues(), before);

  std::vector<bool> pausedWhenRedrawn;
  controllerSide.controller->updateHub().subscribe(PrompterUpdateIds::togglePauseButton, controllerSide.controller.get(),
                                                   [this, &pausedWhenRedrawn] { pausedWhenRedrawn.push_back(controllerState().isPaused); });
  pair.host->serverSendTickValues(false, 19, true, 55.5);  // a speed index out of range
  pair.host->serverSendTickValues(false, 3, true, 44.5);
  ASSERT_TRUE(waitUntil([this] { return controllerState().pos == 44.5; }));
  EXPECT_EQ(controllerState().speedIndex, 3);
  EXPECT_EQ(pausedWhenRedrawn, std::vector<bool>{false});  // the button redrew once, already playing
}

TEST_F(RemoteRolesTest, ClosingOnEitherSideClosesBoth) {
  startRun();
  controllerSide.controller->handleInput(InputRegistry::defaultCloseCommand());
  ASSERT_TRUE(waitUntil([this] { return hostSide.left && controllerSide.left; }));
  EXPECT_TRUE(controllerSide.controller->isClosing());
  EXPECT_TRUE(waitUntil([this] { return hostSide.controller->isClosed(); }));
  EXPECT_EQ(received("panelInput"), 1);  // exactly one close reached the host

  controllerSide = {};
  hostSide.controller.reset();
  hostSide.left = false;
  atHost.clear();
  startRun();
  // The host's own close button: its prompter closes and the controller's follows.
  hostSide.controller->handleInput(InputRegistry::defaultCloseCommand());
  ASSERT_TRUE(waitUntil([this] { return hostSide.left && controllerSide.left; }));
  EXPECT_FALSE(hostSide.controller->errorText());
  EXPECT_FALSE(controllerSide.controller->errorText());
}

TEST_F(RemoteRolesTest, ALostLinkClosesBothPrompterWithItsMessage) {
  startRun();
  const QString message = QStringLiteral("Connection has been disconnected due to network error");
  ASSERT_FALSE(pair.controller->disconnectClient());
  ASSERT_TRUE(waitUntil([this] { return controllerSide.left && hostSide.left; }));
  EXPECT_EQ(controllerSide.controller->errorText(), message);
  EXPECT_EQ(hostSide.controller->errorText(), message);
  EXPECT_FALSE(snackbarShows(message));  // shown once the prompter has gone
  ASSERT_TRUE(waitUntil([this, message] { return snackbarShows(message); }, 3000));
}
