// A host and a controller prompter in one process, paired over real sockets on 127.0.0.1.
#include <gtest/gtest.h>
#include <csignal>
#include <cstdio>
#include <string_view>
#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include "core/async.h"
#include "core/fake_prompts.h"
#include "core/service_registry.h"
#include "globals/controllers/app_logger.h"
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
#include "services/speech_recognizer/script_tokenizer.h"
#include "services/speech_recognizer/speech_test_support.h"
#include "support/prompter_pair.h"
#include "support/test_support.h"
#include "translations/app_translations.h"

using TestSupport::waitUntil;

// "--controller HOST_ID PING_MS": the controller as another device runs it, in a process of its
// own: it pairs, asks the host to open its prompter, and says "connected" and, once its link has
// gone, "disconnected".
static int runControllerProcess(int argc, char** argv);

namespace {
// Key code of the letter b. The bookmark in documentJson carries it as its keyboard shortcut, so
// pressing it on either side jumps to that bookmark.
constexpr qint64 keyB = 'b';
constexpr qint64 keyU = 'u';  // assigned on the host only

// Two scripts, both paused at speed 0; the first long, with a bookmark on "b" near its end.
QString documentJson() {
  auto doc = UniversalDocument::empty(Properties::defaults());
  doc->properties->setPrompterInitialScrollPaused(true);
  doc->properties->setPrompterInitialSpeedIndex(0);
  Json ops = Json::array();
  // Forty plain lines put the bookmark well below the first screen, so a jump to it lands at a
  // position above zero, which the handshake test checks.
  for (int i = 0; i < 40; ++i) ops.push_back(Json{{"insert", "Line " + std::to_string(i) + " of the opening script.\n"}});
  // The bookmark embed is followed by its own newline, so it stands as a block of its own between
  // the opening and closing lines.
  ops.push_back(Json{{"insert", BookmarkEmbed::blockEmbed(QStringLiteral("Close"), BookmarkShortcut::keyboard(keyB))}});
  ops.push_back(Json{{"insert", "\n"}});
  for (int i = 0; i < 10; ++i) ops.push_back(Json{{"insert", "Closing line " + std::to_string(i) + ".\n"}});
  doc->addScript(dumpJson(ops), QStringLiteral("Opening"));
  // The short second script is index 1, the target of the script-switch and new set-up tests.
  doc->addScript(dumpJson(Json::array({Json{{"insert", "one\ntwo\nthree\n"}}})), QStringLiteral("Weather"));
  doc->activeScriptIndex = 0;
  // Returned as text, because both routeArguments and ClientRequestSetupCommand take the document
  // as JSON text.
  return QString::fromUtf8(doc->toText());
}

// Each test gets a host service and a controller service that are paired over loopback in SetUp.
// The prompter-side state, open, started, closeSide and the navigator used below come from the
// PrompterPair base.
class RemoteRolesTest : public ::testing::Test, protected TestSupport::PrompterPair {
 protected:
  using Side = TestSupport::PrompterSide;

  // The locale is fixed so that the English error and snackbar texts compared in the tests match.
  // Static controller state is reset and a fresh profile is installed once for the whole suite.
  static void SetUpTestSuite() {
    AppTranslations::setCurrentLocale(QLocale(QStringLiteral("en_US")));
    GlobalController::resetStaticForTesting();
    GlobalController::setAppProfile(std::make_unique<AppProfile>());
  }
  // Static state is reset again so a later suite in the same binary starts from nothing.
  static void TearDownTestSuite() { GlobalController::resetStaticForTesting(); }

  // Prompts is installed before the controller is created. The callback given to setUpPrompters
  // runs once per set-up request, which setupRequests counts, and it wraps the host's command
  // listener each time. The logger must exist before loopbackService, which is handed its pointer.
  void SetUp() override {
    Prompts::setInstance(&prompts);
    global = ServiceRegistry::instance().put(std::make_unique<GlobalController>());
    setUpPrompters([this] {
      setupRequests++;
      // Every command that reaches the host, as it arrives.
      auto original = pair.host->serverPrompterCommandListener;
      pair.host->serverSetPrompterCommandListener(hostSide.controller->hostInterface(), [this, original](const QString& d) {
        // The frame is recorded before the original handler runs, so it shows in atHost even when
        // that handler throws.
        atHost.append(parseJson(d));
        original(d);
      });
    });
    // The host logs what it drops.
    logOutput = std::make_unique<LoggerOutput>(logFolder.filePath(QStringLiteral("host.log")));
    logOutput->initialize();
    logger = std::make_unique<AppLogger>(LoggerFilter{}, LoggerPrinter{}, logOutput.get());
    // Frames the host drops are written through this logger into host.log, which hostLog() reads
    // back.
    pair.host = TestSupport::loopbackService(TestSupport::quickRemoteTimings(), logger.get());
    // Every test relies on a paired link, so a failed pairing stops the test here.
    ASSERT_TRUE(pair.pair());
  }
  void TearDown() override {
    // Prompters close while both services still exist, so their links can end in order.
    closePrompters();
    if (speech) {
      // The registry holds only a pointer to the speech service, so it is removed there before
      // speech is destroyed. The model folder written by enableVoice is deleted with it.
      ServiceRegistry::instance().remove<SpeechRecognizerService>();
      QDir(QDir(speech->basePath()).filePath(modelId)).removeRecursively();
      speech.reset();
    }
    tearDownPrompters();
    Prompts::setInstance(nullptr);
    // The host writes to this fixture's log while it goes.
    pair.host.reset();
    // Both services are destroyed here, inside TearDown, before the fixture's logger and log
    // output members are destroyed, so no write goes to a freed logger.
    pair.controller.reset();
  }

  // The speech service on the stand-in engine, with a microphone the test speaks into and one
  // voice language; both prompters of the process find it.
  VoiceScroll enableVoice(bool useMicOnHost = false) {
    // Without the stand-in engine the recognizer would wait for a library that never loads.
    if (SpeechTest::standIn().isEmpty()) {
      // ADD_FAILURE records the reason. The throw then ends the calling test, because no
      // VoiceScroll can be returned.
      ADD_FAILURE() << "KESTRIVANE_VOSK_STANDIN is not set: it names the stand-in speech library the voice tests run on";
      throw std::runtime_error("KESTRIVANE_VOSK_STANDIN is not set");
    }
    // The library path is set before the service is constructed and initialized.
    VoskBridge::setLibraryPathForTesting(SpeechTest::standIn());
    speech = std::make_unique<SpeechRecognizerService>(nullptr);
    // The service owns the fake recorder. recorder keeps a raw pointer so tests can call say() on
    // it for as long as speech lives.
    auto fake = std::make_unique<SpeechTest::FakeRecorder>();
    recorder = fake.get();
    speech->setRecorder(std::move(fake));
    // A zero start delay lets the listening loop begin without a pause, which keeps the waits
    // short.
    speech->setLoopStartDelay(0);
    QCoro::waitFor(speech->initialize());
    const QDir folder(QDir(speech->basePath()).filePath(modelId));
    // Writes the model folder for modelId, with an empty file under model/, below the service's
    // base path. TearDown removes that folder again.
    folder.mkpath(QStringLiteral("model"));
    TestSupport::writeFile(folder.filePath(QStringLiteral("model/standin-model")), "");
    // Registered without ownership, so both prompters of the process find the same service.
    ServiceRegistry::instance().putUnowned<SpeechRecognizerService>(speech.get());
    VoiceScroll voice;
    voice.modelId = modelId;
    voice.useMicOnHost = useMicOnHost;
    // A short scroll animation keeps the voice-driven moves quick, so waits on positions end soon.
    voice.scrollAnimationDurationMs = 100;
    return voice;
  }
  // False before enableVoice, because there is no service yet.
  bool listening() const { return speech && speech->activeState() == SpeechRecognizerActiveState::active; }
  // Every voice-scroll event, as it reached the host or the controller.
  QList<Json> voiceEvents(const QList<Json>& frames, const char* event = nullptr) const {
    QList<Json> out;
    for (const Json& f : frames)
      if (f.value("type", std::string()) == "voiceScrollEvent" && (!event || f.value("voiceScrollEvent", std::string()) == event))
        out.append(f);
    return out;
  }
  // From this call on, frames that reach the controller are appended to atController.
  void captureAtController() { PrompterPair::captureAtController(atController); }

  // The controller's run from the editor; both sides reach the start state.
  void startRun(const VoiceScroll& voice = VoiceScroll()) {
    // Opens the controller on script 0, without full screen, with the test document and the given
    // voice settings as JSON text.
    open(controllerSide, pair.controller.get(),
         PrompterController::routeArguments(0, FullScreenMode::no, false, documentJson(), voice.toJsonText()));
    // Capture starts before navigation, so frames sent during the handshake are not missed.
    captureAtController();
    navigator->push(QStringLiteral("/prompter"));
    ASSERT_EQ(controllerSide.controller->prompterMode(), PrompterModes::controller);
    // Both sides must reach the start state within 5 s, since the host lays out first and the
    // controller follows its result.
    ASSERT_TRUE(waitUntil([this] { return started(controllerSide) && started(hostSide); }, 5000));
  }
  // Each frame advances the host's ticker, then the controller's, and pumps the event loop twice
  // so the tick values the host sends can arrive. For example, frames(20) gives 20 ticks on each
  // side.
  void frames(int count) {
    for (int i = 0; i < count; ++i) {
      hostSide.ticker->advance();
      controllerSide.ticker->advance();
      TestSupport::pump(2);
    }
  }
  ScriptState& hostState() { return hostSide.controller->scriptState(); }
  ScriptState& controllerState() { return controllerSide.controller->scriptState(); }
  // Delivers the key as if it had been pressed on that side's own device.
  void press(Side& side, qint64 key) { side.controller->handleInput(std::make_shared<KeyboardInputCommand>(key)); }
  // Counts the recorded host frames of one type. Right after the handshake,
  // received("clientEvent") is 1.
  int received(const char* type) const {
    int n = 0;
    for (const Json& c : atHost) n += c.value("type", std::string()) == type ? 1 : 0;
    return n;
  }
  // Exact match against every snackbar FakePrompts has recorded so far.
  bool snackbarShows(const QString& text) const {
    for (const SnackbarRequest& s : prompts.snackbars())
      if (s.message == text) return true;
    return false;
  }

  // Reads the whole log on each call and returns an empty string while the file cannot be opened.
  QString hostLog() const {
    QFile file(logFolder.filePath(QStringLiteral("host.log")));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }

  QTemporaryDir logFolder;
  std::unique_ptr<LoggerOutput> logOutput;
  std::unique_ptr<AppLogger> logger;
  FakePrompts prompts;
  GlobalController* global = nullptr;
  // Every frame that reached the host, parsed. Tests clear it to count from a known point.
  QList<Json> atHost;
  // Frames that reached the controller, filled only after captureAtController.
  QList<Json> atController;
  int setupRequests = 0;
  const QString modelId = QStringLiteral("SRSModel-en-1.0");
  std::unique_ptr<SpeechRecognizerService> speech;
  SpeechTest::FakeRecorder* recorder = nullptr;
};
}  // namespace

// Opens the controller by hand instead of with startRun, so the keyU assignment can be added after
// the route push but before both sides start. The test then checks the host mode, the shared
// layout size, and that keys are read with the host's assignments while positions follow the host.
TEST_F(RemoteRolesTest, TheHandshakeLaysOutOneScriptOnBothAndTheControllerFollowsTheHost) {
  // Assignments as each device has them: "u" means nothing on the controller, scrollUp on the host.
  open(controllerSide, pair.controller.get(),
       PrompterController::routeArguments(0, FullScreenMode::no, false, documentJson(), VoiceScroll().toJsonText()));
  navigator->push(QStringLiteral("/prompter"));
  // The binding is by reference, so the append changes the live settings of the one
  // GlobalController both prompters share.
  for (auto& [action, commands] : global->appSettings.actionAssignments)
    if (action == PrompterActions::scrollUp) commands.append(std::make_shared<KeyboardInputCommand>(keyU));
  ASSERT_TRUE(waitUntil([this] { return started(controllerSide) && started(hostSide); }, 5000));
  // One route push gives exactly one set-up request.
  EXPECT_EQ(setupRequests, 1);
  EXPECT_EQ(hostSide.controller->prompterMode(), PrompterModes::host);
  EXPECT_EQ(controllerSide.controller->activeScriptIndex(), 0);
  EXPECT_EQ(hostSide.controller->activeScriptIndex(), 0);
  ASSERT_TRUE(controllerSide.controller->hostDeviceSize());
  // The controller lays out with the host's device size as its remote view, which is why both
  // report the same allLinesHeight.
  EXPECT_EQ(controllerSide.controller->layout()->remoteViewSize, *controllerSide.controller->hostDeviceSize());
  EXPECT_EQ(controllerSide.controller->layout()->allLinesHeight, hostSide.controller->layout()->allLinesHeight);
  EXPECT_EQ(received("clientEvent"), 1);  // prompterReady

  press(controllerSide, keyU);
  // The host leaves its pause only if it read the forwarded "u" as scrollUp, which also moves it
  // to speed index 1.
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
  // Read right after the press, with no wait: the controller jumps to the bookmark at once.
  const double bookmark = controllerState().bookmarks.at(0).y;
  EXPECT_EQ(controllerState().activeBookmarkIndex, 0);
  ASSERT_TRUE(waitUntil([this] { return hostState().activeBookmarkIndex == 0; }));
  // The bookmark key is forwarded as well, so this is the second keyboardInput frame.
  EXPECT_EQ(received("keyboardInput"), 2);
  EXPECT_GT(bookmark, 0.0);
}

TEST_F(RemoteRolesTest, AScriptSwitchIsAskedForAndNotForwardedAsAnInput) {
  startRun();
  atHost.clear();
  // The script switch puts the controller into loading at once. What reaches the host is a
  // clientRequestChangeScript, not a panelInput.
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
  // Two frames let the host send its first values. Ten more paused frames leave lastSentTickValues
  // equal, so no change means no frame.
  frames(2);
  const RemoteTickValues before = hostSide.controller->hostInterface()->lastSentTickValues();
  EXPECT_TRUE(before.isPaused);
  frames(10);  // paused, not moving: nothing changes, nothing is sent
  EXPECT_EQ(hostSide.controller->hostInterface()->lastSentTickValues(), before);

  std::vector<bool> pausedWhenRedrawn;
  // Records the controller's paused state each time its pause button redraws.
  controllerSide.controller->updateHub().subscribe(PrompterUpdateIds::togglePauseButton, controllerSide.controller.get(),
                                                   [this, &pausedWhenRedrawn] { pausedWhenRedrawn.push_back(controllerState().isPaused); });
  // The frame with speed index 19 is dropped as a whole: its 55.5 never shows, and the wait ends
  // on 44.5 from the next frame, with speed 3.
  pair.host->serverSendTickValues(false, 19, true, 55.5);  // a speed index out of range
  pair.host->serverSendTickValues(false, 3, true, 44.5);
  ASSERT_TRUE(waitUntil([this] { return controllerState().pos == 44.5; }));
  EXPECT_EQ(controllerState().speedIndex, 3);
  EXPECT_EQ(pausedWhenRedrawn, std::vector<bool>{false});  // the button redrew once, already playing
}

TEST_F(RemoteRolesTest, PositionsFromTheHostAreHeldToTheScriptsRange) {
  startRun();
  const ScrollEngine& engine = controllerSide.controller->engine();
  // The last position the controller may show is the script's height minus the host view's height.
  const double end = engine.allLinesHeight() - engine.remoteViewHeight();
  // A margin of more than 100 keeps 42.5 and end − 0.5 both inside the range and apart from 0 and
  // end.
  ASSERT_GT(end, 100.0);
  const struct {
    double sent, shown;
  } cases[] = {{-1e300, 0.0}, {-3.5, 0.0}, {1e300, end}, {end + 0.5, end}, {end - 0.5, end - 0.5}};
  for (const auto& c : cases) {
    // Setting 42.5 first means each case's wait can only end on the frame for that case, not on
    // the value left by the previous one.
    pair.host->serverSendTickValues(true, 0, true, 42.5);  // a position of its own first
    ASSERT_TRUE(waitUntil([this] { return controllerState().pos == 42.5; }));
    pair.host->serverSendTickValues(true, 0, true, c.sent);
    EXPECT_TRUE(waitUntil([&] { return controllerState().pos == c.shown; })) << c.sent << " shows " << controllerState().pos;
  }
}

TEST_F(RemoteRolesTest, ClosingOnEitherSideClosesBoth) {
  startRun();
  // Closing on the controller closes both sides, and the host receives exactly one close as a
  // panelInput.
  controllerSide.controller->handleInput(InputRegistry::defaultCloseCommand());
  ASSERT_TRUE(waitUntil([this] { return hostSide.left && controllerSide.left; }));
  EXPECT_TRUE(controllerSide.controller->isClosing());
  EXPECT_TRUE(waitUntil([this] { return hostSide.controller->isClosed(); }));
  EXPECT_EQ(received("panelInput"), 1);  // exactly one close reached the host

  // The sides and atHost are reset so a second run can start on the same pair and count from zero.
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
  // disconnectClient returns false on success here; the ASSERT_FALSE relies on that.
  ASSERT_FALSE(pair.controller->disconnectClient());
  ASSERT_TRUE(waitUntil([this] { return controllerSide.left && hostSide.left; }));
  EXPECT_EQ(controllerSide.controller->errorText(), message);
  EXPECT_EQ(hostSide.controller->errorText(), message);
  // The snackbar is held back while the prompter is still up and shows within 3 s after it has
  // gone.
  EXPECT_FALSE(snackbarShows(message));  // shown once the prompter has gone
  ASSERT_TRUE(waitUntil([this, message] { return snackbarShows(message); }, 3000));
}

TEST_F(RemoteRolesTest, AHostThatStopsHostModeClosesBothPromptersAndTheControllerSaysWhy) {
  startRun();
  // Each side shows its own text: the controller says the host stopped host mode, while the host
  // shows the broken-link text.
  ASSERT_FALSE(pair.host->deactivateServer());
  ASSERT_TRUE(waitUntil([this] { return controllerSide.left && hostSide.left; }));
  EXPECT_EQ(controllerSide.controller->errorText(), QStringLiteral("The Host has stopped Host Mode"));
  EXPECT_EQ(hostSide.controller->errorText(), QStringLiteral("Connection has been disconnected due to network error"));
  EXPECT_TRUE(waitUntil([this] { return snackbarShows(QStringLiteral("The Host has stopped Host Mode")); }, 3000));
}

TEST_F(RemoteRolesTest, WithoutAVoiceLanguageNoVoiceEventTravels) {
  startRun();
  // Pausing and playing forwarded from the controller, with no voice language set, must produce no
  // voiceScrollEvent in either direction.
  controllerSide.controller->handleInput(InputRegistry::panelCommand(PrompterActions::togglePause));
  ASSERT_TRUE(waitUntil([this] { return !hostState().isPaused; }));
  frames(5);
  controllerSide.controller->handleInput(InputRegistry::panelCommand(PrompterActions::togglePause));
  ASSERT_TRUE(waitUntil([this] { return hostState().isPaused; }));
  TestSupport::pump(200);
  EXPECT_TRUE(voiceEvents(atHost).isEmpty());
  EXPECT_TRUE(voiceEvents(atController).isEmpty());
}

// The controller listens: its windows and recognitions are mirrored on the host, whose forwarded
// pause asks the controller's recognizer to stop or start again.
TEST_F(RemoteRolesTest, TheListeningControllerMirrorsItsStepsAndTheHostAsksItToToggle) {
  // The microphone stays on the controller, so the controller's recognizer listens and the host
  // mirrors it.
  const VoiceScroll voice = enableVoice();
  startRun(voice);
  PrompterController& host = *hostSide.controller;
  PrompterController& controller = *controllerSide.controller;
  ASSERT_TRUE(waitUntil([this] { return listening(); }));
  ASSERT_TRUE(waitUntil([&] { return host.recognizerState() == SpeechRecognizerActiveState::active; }));
  // At least three screen lines are needed, so that reading 40 % of the window covers more than
  // one sub-line.
  ASSERT_GE(controller.voiceLines().screenLines().size(), 3);
  EXPECT_EQ(host.voiceLines().screenLines(), controller.voiceLines().screenLines());
  EXPECT_EQ(host.voiceLines().tints().lines, controller.voiceLines().tints().lines);
  EXPECT_TRUE(host.voiceMuted() == controller.voiceMuted());
  // The host waited for the controller's ready, then asked it to toggle with its paused state.
  ASSERT_FALSE(voiceEvents(atHost, "sendOrWaitReady").isEmpty());
  ASSERT_TRUE(waitUntil([this] { return !voiceEvents(atController, "toggleSpeechRecognizer").isEmpty(); }));
  // The first toggle carries pausedState true, because the run starts paused.
  EXPECT_EQ(voiceEvents(atController, "toggleSpeechRecognizer").first()["data"], Json({{"pausedState", true}}));
  // Sub-line indexes travel as decimal text.
  const Json lines = voiceEvents(atHost, "updatingScreenLines").last()["data"]["screenLines"];
  EXPECT_EQ(lines.begin().key(), std::to_string(controller.voiceLines().screenLines().firstKey()));

  // The presenter reads more than 40 % of the window: both prompters move alike.
  const ScriptTokenizer tokenizer(QStringLiteral("en"));
  const int read = int(controller.voiceLines().screenLines().size() * 0.4) + 1;
  QStringList words;
  for (int i = 1; i <= read; ++i) words << tokenizer.tokenize(controller.voiceLines().subLine(i)->text);
  recorder->say("final:" + words.join(' ').toUtf8());
  ASSERT_TRUE(waitUntil([&] { return controllerState().pos > 0; }));
  EXPECT_GE(controllerState().pos, controller.voiceLines().subLine(1)->yHeight);
  ASSERT_TRUE(waitUntil([&] { return host.scriptState().pos == controllerState().pos; }));
  EXPECT_EQ(host.voiceLines().recognized(), controller.voiceLines().recognized());
  EXPECT_EQ(host.voiceLines().screenLines(), controller.voiceLines().screenLines());
  ASSERT_FALSE(voiceEvents(atHost, "processRecognition").isEmpty());
  EXPECT_TRUE(voiceEvents(atHost, "processRecognition").last()["data"]["lines"].contains("2"));

  // Play, forwarded: the host's toggle reaches the controller, which stops listening.
  controller.handleInput(InputRegistry::panelCommand(PrompterActions::togglePause));
  ASSERT_TRUE(waitUntil([this] { return !listening(); }));
  ASSERT_TRUE(waitUntil([&] { return host.voiceLines().tints().lines.empty(); }));
  EXPECT_FALSE(host.scriptState().isPaused);
  EXPECT_EQ(voiceEvents(atController, "toggleSpeechRecognizer").last()["data"], Json({{"pausedState", false}}));
  // Pausing again makes the host ask for the recognizer to start, so listening resumes.
  controller.handleInput(InputRegistry::panelCommand(PrompterActions::togglePause));
  ASSERT_TRUE(waitUntil([this] { return listening(); }));
}

// With the microphone on the host, the host listens and the controller mirrors its steps.
TEST_F(RemoteRolesTest, WithTheMicrophoneOnTheHostTheHostListensAndTheControllerMirrorsIt) {
  // With the microphone on the host, screen-line updates go from host to controller, and none
  // reach the host.
  startRun(enableVoice(true));
  PrompterController& host = *hostSide.controller;
  PrompterController& controller = *controllerSide.controller;
  ASSERT_TRUE(waitUntil([this] { return listening(); }));
  EXPECT_TRUE(host.isSpeechRecognizerListener());
  EXPECT_FALSE(controller.isSpeechRecognizerListener());
  ASSERT_TRUE(waitUntil([&] { return controller.voiceLines().screenLines() == host.voiceLines().screenLines(); }));
  ASSERT_GE(host.voiceLines().screenLines().size(), 3);
  ASSERT_FALSE(voiceEvents(atController, "updatingScreenLines").isEmpty());
  EXPECT_TRUE(voiceEvents(atHost, "updatingScreenLines").isEmpty());

  const ScriptTokenizer tokenizer(QStringLiteral("en"));
  const int read = int(host.voiceLines().screenLines().size() * 0.4) + 1;
  QStringList words;
  for (int i = 1; i <= read; ++i) words << tokenizer.tokenize(host.voiceLines().subLine(i)->text);
  // Same reading as on the controller, with the same 40 % count, but spoken to the host's
  // recognizer; the controller then follows the host's position.
  recorder->say("final:" + words.join(' ').toUtf8());
  ASSERT_TRUE(waitUntil([&] { return hostState().pos > 0; }));
  ASSERT_TRUE(waitUntil([&] { return controllerState().pos == hostState().pos; }));
  EXPECT_EQ(controller.voiceLines().recognized(), host.voiceLines().recognized());
  ASSERT_FALSE(voiceEvents(atController, "processRecognition").isEmpty());
}

TEST_F(RemoteRolesTest, VoiceEventsThatNameWhatThisScriptLacksAreDropped) {
  startRun(enableVoice());
  ASSERT_TRUE(waitUntil([this] { return listening(); }));
  HostPrompterInterface* host = hostSide.controller->hostInterface();
  const QMap<int, QString> before = hostSide.controller->voiceLines().screenLines();
  // Builds a voiceScrollEvent frame as JSON text, in the same form the link carries it.
  auto event = [](const char* name, Json data) {
    return QString::fromStdString(Json{{"type", "voiceScrollEvent"}, {"voiceScrollEvent", name}, {"data", data}}.dump());
  };
  const struct {
    const char* name;
    QString frame;
  } cases[] = {
      {"unknown state", event("activeStateChanged", {{"state", "asleep"}})},
      {"a sub-line the script lacks", event("updatingScreenLines", {{"screenLines", {{"999", "x"}}}})},
      {"a key that is no number", event("updatingScreenLines", {{"screenLines", {{"+1", "x"}}}})},
      {"a text that is no text", event("updatingScreenLines", {{"screenLines", {{"1", 5}}}})},
      {"a recognized index the script lacks",
       event("processRecognition", {{"lines", {{"1", "a"}, {"2", "b"}}}, {"recognized", {1, 999}}, {"lastPosition", {1, 0}}})},
      {"a position that is no pair", event("processRecognition", {{"lines", Json::object()}, {"recognized", Json::array()}, {"lastPosition", {1}}})},
      {"a pause that is no boolean", event("toggleSpeechRecognizer", {{"pausedState", "yes"}})},
  };
  // Each malformed frame given straight to onCommand throws std::invalid_argument. After all the
  // cases, the screen lines and the recognizer state are still as they were.
  for (const auto& c : cases) EXPECT_THROW(host->onCommand(c.frame), std::invalid_argument) << c.name;
  EXPECT_EQ(hostSide.controller->voiceLines().screenLines(), before);
  EXPECT_EQ(hostSide.controller->recognizerState(), SpeechRecognizerActiveState::active);
  // Over the link, an unknown state is dropped with a line in the host's log.
  pair.controller->clientSendCommand(event("activeStateChanged", {{"state", "dozing"}}));
  ASSERT_TRUE(waitUntil([this] { return hostLog().contains(QStringLiteral("unknown state \"dozing\"")); }));
  EXPECT_TRUE(hostLog().contains(QStringLiteral("frame dropped")));
  EXPECT_EQ(hostSide.controller->recognizerState(), SpeechRecognizerActiveState::active);
  // Screen lines go through JSON with decimal-text keys and come back as the same map.
  EXPECT_EQ(VoiceScrollMixin::screenLinesFromJson(VoiceScrollMixin::screenLinesJson({{12, "x"}})), (QMap<int, QString>{{12, "x"}}));
  EXPECT_EQ(VoiceScrollMixin::screenLinesJson({{12, "x"}}), Json({{"12", "x"}}));
}

// A ready that comes before the host waits counts; a wait ends when the prompter closes or the
// link goes, long before its limit.
TEST_F(RemoteRolesTest, VoiceWaitsTakeAnEarlyReadyAndEndWithThePrompterOrTheLink) {
  const VoiceScroll voice = enableVoice();
  startRun(voice);
  ASSERT_TRUE(waitUntil([this] { return listening(); }));
  HostPrompterInterface* host = hostSide.controller->hostInterface();
  // The ready is cleared, then delivered before anyone waits. The wait that follows must take that
  // early ready and end within one wait step.
  host->resetReady();
  host->handleVoiceScrollEvents(VoiceScrollEventCommand(VoiceScrollEvents::sendOrWaitReady).toJson());
  QElapsedTimer timer;
  timer.start();
  QCoro::waitFor(host->handleSendOrWaitReady());
  EXPECT_LT(timer.elapsed(), VoiceScrollMixin::waitStepMs);

  // Sets done once the wait returns. spawn runs it alongside the event loop pumped by the test.
  auto waitInBackground = [](HostPrompterInterface* h, bool* done) -> QCoro::Task<> {
    co_await h->handleSendOrWaitReady();
    *done = true;
  };
  // Two rounds: first the host's prompter closes during a wait, then, after a fresh run, the link
  // drops during a wait.
  for (const bool byLink : {false, true}) {
    if (byLink) {
      // A fresh run is needed for the link round, because the first round closed the host's
      // prompter.
      controllerSide.controller->handleInput(InputRegistry::defaultCloseCommand());
      ASSERT_TRUE(waitUntil([this] { return controllerSide.controller->isClosed(); }));
      controllerSide = {};
      hostSide.controller.reset();
      hostSide.left = false;
      startRun(voice);
      host = hostSide.controller->hostInterface();
    }
    host->resetReady();
    bool done = false;
    spawn(waitInBackground(host, &done));
    // Without a ready, the wait is still going after 300 ms.
    TestSupport::pump(300);
    EXPECT_FALSE(done) << byLink;
    timer.restart();
    if (byLink) pair.controller->disconnectClient();
    else closeSide(hostSide);
    ASSERT_TRUE(waitUntil([&done] { return done; }, 2000)) << byLink;
    // The wait ends within a second of the close or the disconnect, long before its own limit.
    EXPECT_LT(timer.elapsed(), 1000) << byLink;
  }
}

// A new set-up stops the old run at once, before the wait for the peer: its results belong to the
// old layout and must not move or tint the new script.
TEST_F(RemoteRolesTest, ANewSetUpOnAListeningHostStopsTheOldRunAtOnce) {
  startRun(enableVoice(true));
  PrompterController& host = *hostSide.controller;
  ASSERT_TRUE(waitUntil([this] { return listening(); }));
  ASSERT_TRUE(waitUntil([&] { return host.voiceLines().screenLines().size() >= 3; }));
  const ScriptTokenizer tokenizer(QStringLiteral("en"));
  QStringList words;
  for (int i = 1; i <= 3; ++i) words << tokenizer.tokenize(host.voiceLines().subLine(i)->text);
  // The number of recognition results the controller had seen before the change of script.
  const qsizetype results = voiceEvents(atController, "processRecognition").size();

  // Listening stops during this call, as the check just after it shows. Words spoken now belong to
  // the old script.
  host.hostInterface()->changeScript(ClientRequestChangeScriptCommand(1));
  EXPECT_FALSE(listening());
  recorder->say("final:" + words.join(' ').toUtf8());
  // The new script has three lines ("one", "two", "three"). No result reaches the controller,
  // nothing is recognized and the position stays at 0.
  ASSERT_TRUE(waitUntil([&] { return listening() && host.voiceLines().subLines().size() == 3; }));
  EXPECT_EQ(voiceEvents(atController, "processRecognition").size(), results);
  EXPECT_TRUE(host.voiceLines().recognized().isEmpty());
  EXPECT_EQ(hostState().pos, 0.0);
}

// A controller that vanishes (its process killed, or stopped so that its socket neither reads nor
// writes) is noticed by the host: its prompter closes with the broken-link message, the stopped
// controller finds its link gone when it wakes, and a controller pairs again with the same code.
TEST_F(RemoteRolesTest, AControllerThatVanishesIsDroppedAndAnotherPairsWithTheSameCode) {
  RemoteTimings timings = TestSupport::quickRemoteTimings();
  // A 1.5 s silence limit lets the host notice a stopped controller quickly.
  timings.silenceMs = 1500;
  pair.host->setTimings(timings);
  // The in-process controller leaves first, so the child process is the host's only controller.
  ASSERT_FALSE(pair.controller->disconnectClient());
  ASSERT_TRUE(waitUntil([this] { return pair.host->serverConnections().isEmpty(); }));
  const QString message = QStringLiteral("Connection has been disconnected due to network error");
  for (const int signal : {SIGKILL, SIGSTOP}) {
    QProcess controller;
    // The child is this same test binary, started in controller mode with the host's ID and a 200
    // ms ping interval.
    controller.setProgram(QCoreApplication::applicationFilePath());
    controller.setArguments({QStringLiteral("--controller"), pair.hostId, QStringLiteral("200")});
    controller.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QByteArray said;
    // The child's stdout is gathered so the test can wait for its "connected" and "disconnected"
    // lines.
    QObject::connect(&controller, &QProcess::readyReadStandardOutput, &controller, [&] { said += controller.readAllStandardOutput(); });
    const int opened = setupRequests;
    controller.start();
    // The child must have connected, its set-up request must have reached the host, and the host's
    // prompter must exist.
    ASSERT_TRUE(waitUntil([&] { return said.contains("connected") && setupRequests > opened && hostSide.controller; }, 10000))
        << signal;
    // left is cleared so the wait below sees only the close caused by the signal.
    hostSide.left = false;
    QElapsedTimer vanished;
    vanished.start();
    ::kill(pid_t(controller.processId()), signal);
    // SIGKILL ends the child's socket, while SIGSTOP leaves it open but silent. In both cases the
    // host must close its prompter within 20 s.
    ASSERT_TRUE(waitUntil([this] { return hostSide.left; }, 20000)) << signal;
    EXPECT_EQ(hostSide.controller->errorText(), message) << signal;
    // The snackbar shares the same 20 s budget: the time already spent since the signal is taken
    // off its wait.
    EXPECT_TRUE(waitUntil([&] { return snackbarShows(message); }, 20000 - int(vanished.elapsed()))) << signal;
    EXPECT_TRUE(pair.host->serverConnections().isEmpty()) << signal;
    if (signal == SIGSTOP) {
      ::kill(pid_t(controller.processId()), SIGCONT);
      EXPECT_TRUE(waitUntil([&] { return said.contains("disconnected"); }, 10000));
    }
    controller.kill();
    controller.waitForFinished();

    // The same Host ID, code and all: the host is no longer held by the one that vanished.
    ASSERT_FALSE(QCoro::waitFor(pair.controller->connectClient(pair.hostId))) << signal;
    ASSERT_TRUE(waitUntil([this] { return pair.host->hasAcceptedConnections(); })) << signal;
    EXPECT_TRUE(pair.host->isAccepted(pair.host->serverConnections().first()));
    EXPECT_EQ(pair.host->serverConnections().first()->instanceId(), pair.controller->instanceId());
    ASSERT_FALSE(pair.controller->disconnectClient());
    ASSERT_TRUE(waitUntil([this] { return pair.host->serverConnections().isEmpty(); }));
  }
}

// Runs in the child process that the vanishing-controller test starts. argv[2] is the Host ID and
// argv[3] is the ping interval in ms, read with atoi.
static int runControllerProcess(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  RemoteTimings timings = TestSupport::quickRemoteTimings();
  timings.pingIntervalMs = std::atoi(argv[3]);
  auto service = TestSupport::loopbackService(timings);
  // Prints each change of link state and flushes stdout so the parent sees it at once. Losing the
  // link quits the event loop and ends the process.
  QObject::connect(service.get(), &RemoteManagerService::clientConnectedChanged, &app, [&app](bool connected) {
    std::printf(connected ? "connected\n" : "disconnected\n");
    std::fflush(stdout);
    if (!connected) app.quit();
  });
  // A failed connection makes the process exit with 1 before anything is sent.
  if (QCoro::waitFor(service->connectClient(QString::fromLocal8Bit(argv[2])))) return 1;
  // The set-up request asks for script 0 of the test document, without full screen or voice.
  service->clientSendCommand(
      ClientRequestSetupCommand(documentJson(), 0, enumName(FullScreenMode::no), VoiceScroll().toJsonText()).toJsonText());
  // The loop runs until the link goes and the handler quits it.
  return app.exec();
}

int main(int argc, char** argv) {
  // Controller mode is picked before any QApplication exists, so the child only builds a
  // QCoreApplication.
  if (argc == 4 && std::string_view(argv[1]) == "--controller") return runControllerProcess(argc, argv);
  // An explicit QT_QPA_PLATFORM is respected. Otherwise the offscreen platform lets the widgets
  // run without a display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // Test paths are set before any test runs, so every test uses them.
  TestSupport::useTestPaths();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
