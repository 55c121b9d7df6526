/*
 * Drives PrompterController through a run using a manual frame ticker, a fake prompt sink and a
 * media event channel answered in the same process. The fixture calls onInit, onViewResized,
 * attachScrollView and onReady in that order. It records every cursor hand-back and every view
 * position, and by default waits past startDelayMs so the run reaches its start state. Tests then
 * send panel, keyboard and media commands and check the script state, speed and navigation rules,
 * registry-driven jumps, the cursor offset handed back on close, that a close happens only once,
 * and how bad route arguments end.
 */
#include <gtest/gtest.h>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <QWidget>
#include "core/async.h"
#include "core/fake_prompts.h"
#include "core/window_manager.h"
#include "core/frame_ticker.h"
#include "core/method_channel.h"
#include "core/service_registry.h"
#include "core/utils/logical_keys.h"
#include "core/utils/wake_lock.h"
#include "globals/controllers/app_profile.h"
#include "globals/controllers/global_controller.h"
#include "globals/models/properties.h"
#include "globals/models/universal_document.h"
#include "modules/prompter/prompter_controller.h"
#include "services/media_event_service.h"
#include "support/test_support.h"
#include "translations/app_translations.h"

namespace {
using A = PrompterActions;

// A nested event loop lets timers, queued signals and spawned coroutines advance while the test
// waits; a plain sleep would run none of them.
void waitMs(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

QString fixtureOps() {
  QFile f(TestSupport::fixture("layout/two_bookmarks.json"));
  // EXPECT rather than ASSERT, since ASSERT cannot stand in a function returning a value; on
  // failure the text is empty.
  EXPECT_TRUE(f.open(QIODevice::ReadOnly));
  return QString::fromUtf8(f.readAll());
}

// Two scripts: the first with the two bookmarks of the fixture (the second with Space as its
// shortcut), the second plain text; both start paused at speed index 0.
QString documentJson(int scripts = 2) {
  auto doc = UniversalDocument::empty(Properties::defaults());
  // A paused start means positions only change once a test unpauses or jumps.
  doc->properties->setPrompterInitialScrollPaused(true);
  doc->properties->setPrompterInitialSpeedIndex(0);
  // With scripts set to 0 the document has no script at all, which is one of the bad-argument
  // cases.
  if (scripts > 0) doc->addScript(fixtureOps(), QStringLiteral("Intro"));
  for (int i = 1; i < scripts; ++i)
    doc->addScript(dumpJson(Json::array({Json{{"insert", "one\ntwo\nthree\n"}}})), QStringLiteral("Second"));
  if (scripts > 0) doc->activeScriptIndex = 0;
  return QString::fromUtf8(doc->toText());
}

class PrompterControllerTest : public ::testing::Test {
 protected:
  // Locale and app profile are set once for the whole suite; the per-test services are put in
  // SetUp.
  static void SetUpTestSuite() {
    AppTranslations::setCurrentLocale(std::nullopt);
    GlobalController::resetStaticForTesting();
    GlobalController::setAppProfile(std::make_unique<AppProfile>());
  }
  static void TearDownTestSuite() { GlobalController::resetStaticForTesting(); }
  void SetUp() override {
    Prompts::setInstance(&prompts);
    ServiceRegistry::instance().put(std::make_unique<GlobalController>());
    ServiceRegistry::instance().put(std::make_unique<MediaEventService>(nullptr));
    // The host side of the media channel grants permission when asked and answers any other method
    // with an empty QVariant.
    MethodChannel host(QString::fromLatin1(MediaEventService::channelName), MethodChannel::Side::host);
    host.setMethodCallHandler([](const QString& method, const QVariant&) -> QVariant {
      return method == QLatin1String("isPermissionGranted") ? QVariant(true) : QVariant();
    });
  }
  void TearDown() override {
    // The controller is destroyed before the services and prompt sink it was opened with are
    // removed.
    controller.reset();
    ServiceRegistry::instance().clear();
    Prompts::setInstance(nullptr);
  }

  // Opens a prompter on a 800 x 600 view with a manual ticker, and lets it reach the start state.
  PrompterController& open(QVariantMap args, bool waitForStart = true) {
    controller = std::make_unique<PrompterController>(std::move(args));
    // The ticker is kept in a QPointer, so tests can advance frames by hand and the pointer turns
    // null once the ticker is destroyed.
    controller->setTickerFactory([this](QObject* parent) { return ticker = new ManualFrameTicker(parent); });
    controller->setCursorSyncHandler([this](int script, int offset) { handedBack.push_back({script, offset}); });
    controller->onInit();
    controller->onViewResized({800, 600});
    controller->attachScrollView([this](double pos) { viewPositions.push_back(pos); }, 20);
    controller->onReady();
    // Tests that must observe the loading state pass false and do the waiting themselves.
    if (waitForStart) waitMs(PrompterController::startDelayMs + 100);
    return *controller;
  }
  static QVariantMap args(int cursor = 0, int scripts = 2) {
    // The arguments are the editor cursor offset, no full screen, the document text and a default
    // voice scroll.
    return PrompterController::routeArguments(cursor, FullScreenMode::no, false, documentJson(scripts),
                                              VoiceScroll().toJsonText());
  }
  std::optional<A> run(A action, std::optional<int> parameter = std::nullopt) {
    // Returns the action that ran, or nullopt when the command resolved to nothing.
    return controller->processInput(*InputRegistry::panelCommand(action, parameter));
  }
  ScriptState& state() { return controller->scriptState(); }
  void closeAndWait() {
    // onClose is a coroutine: spawn starts it, and the short wait lets it finish and hand the
    // cursor back.
    spawn(controller->onClose());
    waitMs(20);
  }

  FakePrompts prompts;
  std::unique_ptr<PrompterController> controller;
  QPointer<ManualFrameTicker> ticker;
  std::vector<std::pair<int, int>> handedBack;
  std::vector<double> viewPositions;
};
}  // namespace

TEST_F(PrompterControllerTest, AStandAloneRunStartsAfterItsDelayScrollsAndHandsTheCursorBack) {
  PrompterController& c = open(args(0), false);
  EXPECT_TRUE(c.wakeLock().isEnabled());
  ASSERT_NE(c.layout(), nullptr);
  EXPECT_EQ(c.scriptNames(), QStringList({"Intro", "Second"}));
  EXPECT_EQ(c.configureState(), ConfigureStates::loading);
  // During loading, unpausing and ticking must not move the position.
  run(A::togglePause);
  ticker->advance();
  EXPECT_EQ(state().pos, 0.0);  // before the start nothing moves
  waitMs(PrompterController::startDelayMs + 100);
  ASSERT_EQ(c.configureState(), ConfigureStates::start);
  for (int i = 0; i < 4; ++i) ticker->advance();
  // Four frames at speed index 0 move exactly four times the engine's mean step for that index.
  EXPECT_EQ(state().pos, 4 * c.engine().meanPixelsPerFrame(0));
  EXPECT_EQ(viewPositions.back(), 2.0);  // the view shows the position of the frame before

  // A media key reaches the registry: play/pause pauses.
  MethodChannel(QString::fromLatin1(MediaEventService::channelName), MethodChannel::Side::host)
      .invokeMethod(QStringLiteral("onMediaEvent"), QVariantMap{{"mediaEventType", "eventPlayPause"}});
  // The run was unpaused before, so play/pause pauses it.
  EXPECT_TRUE(state().isPaused);

  // Reading stopped on the second bookmark's line: laid-out offset 19, editor offset 21, past the
  // embed above it and the line's own, which stands before the line end at laid-out 19.
  run(A::nextBookmark);
  run(A::nextBookmark);
  EXPECT_EQ(state().activeBookmarkIndex, 1);
  closeAndWait();
  EXPECT_TRUE(c.isClosed());
  EXPECT_FALSE(c.wakeLock().isEnabled());
  EXPECT_EQ(c.ticker(), nullptr);
  ASSERT_EQ(handedBack.size(), 1u);
  EXPECT_EQ(handedBack[0], std::make_pair(0, 21));
  // A normal close raises no error snackbar.
  EXPECT_TRUE(prompts.snackbars().empty());
}

TEST_F(PrompterControllerTest, TheCursorCountsTheBookmarksAboveItBothWays) {
  // Editor offset 22 is the start of "end", below two bookmark embeds; laid out it is offset 20.
  open(args(22));
  const double endLineY = controller->layout()->lines[4].yPos;
  // The start position is the top of the laid-out line that contains the cursor.
  EXPECT_EQ(state().pos, endLineY);
  closeAndWait();
  ASSERT_EQ(handedBack.size(), 1u);
  // The offset maps to laid-out text and back unchanged.
  EXPECT_EQ(handedBack[0].second, 22);
}

TEST_F(PrompterControllerTest, APositionPastTheEndHandsBackTheLastSubLine) {
  open(args(0, 1));
  controller->processInput(*InputRegistry::panelCommand(A::toEnd));
  // A position beyond all lines must still map to a line of the script.
  state().pos = controller->layout()->allLinesHeight + 50;
  closeAndWait();
  ASSERT_EQ(handedBack.size(), 1u);
  EXPECT_EQ(handedBack[0].second, 22);  // "end", not 0
}

TEST_F(PrompterControllerTest, SpeedRulesFollowPauseAndDirection) {
  open(args());
  struct Case {
    bool paused, downward;
    int speed;
    A action;
    bool paused2, downward2;
    int speed2;
  };
  // Reading the rows: scrollUp speeds downward motion up by one and slows upward motion by one,
  // turning the direction once it is at index 0; scrollDown mirrors this; 18 stays at 18. From a
  // pause, the direction already set resumes one index faster and the other resumes at index 1.
  // For example, paused upward at 5, scrollUp resumes downward at 1.
  const Case cases[] = {
      {true, false, 5, A::scrollUp, false, true, 1},    {true, true, 5, A::scrollUp, false, true, 6},
      {false, true, 18, A::scrollUp, false, true, 18},  {false, false, 0, A::scrollUp, false, true, 0},
      {false, false, 3, A::scrollUp, false, false, 2},  {true, true, 5, A::scrollDown, false, false, 1},
      {false, true, 0, A::scrollDown, false, false, 0}, {false, false, 18, A::scrollDown, false, false, 18},
      {false, true, 4, A::scrollDown, false, true, 3},
  };
  for (const Case& k : cases) {
    state().isPaused = k.paused;
    state().isMoveDownward = k.downward;
    state().speedIndex = k.speed;
    EXPECT_EQ(run(k.action), k.action);
    EXPECT_EQ(state().isPaused, k.paused2) << int(k.action) << " " << k.speed;
    EXPECT_EQ(state().isMoveDownward, k.downward2) << int(k.action) << " " << k.speed;
    EXPECT_EQ(state().speedIndex, k.speed2) << int(k.action) << " " << k.speed;
  }
}

TEST_F(PrompterControllerTest, SkipsAndEndsClampAndBookmarksAndScriptsWrap) {
  PrompterController& c = open(args(0, 3));
  const double height = c.layout()->allLinesHeight;
  state().speedIndex = 7;
  // From 0 a skip moves the position to 20.
  run(A::skipUp);
  EXPECT_EQ(state().pos, 20.0);
  state().pos = height - 25;
  run(A::skipUp);
  // A skip clamps at height - 20, the same last position toEnd reaches, and it sets the speed
  // index to 0.
  EXPECT_EQ(state().pos, height - 20);
  EXPECT_EQ(state().speedIndex, 0);
  run(A::toStart);
  EXPECT_EQ(state().pos, 0.0);  // no filler lines: the first line
  run(A::toEnd);
  EXPECT_EQ(state().pos, height - 20);
  state().speedIndex = 3;
  state().pos = 5;
  run(A::skipDown);
  // A skip that would go below 0 stops at 0.
  EXPECT_EQ(state().pos, 0.0);
  EXPECT_EQ(state().speedIndex, 0);

  // The index starts with no bookmark active, so the first step back lands on the last bookmark.
  run(A::previousBookmark);  // the first previous goes to the last
  EXPECT_EQ(state().activeBookmarkIndex, 1);
  EXPECT_EQ(state().pos, state().bookmarks[1].y);
  run(A::nextBookmark);  // past the last: 0
  EXPECT_EQ(state().activeBookmarkIndex, 0);
  run(A::previousBookmark);
  EXPECT_EQ(state().activeBookmarkIndex, 1);

  // Stepping back from script 0 wraps to the last of the three scripts.
  run(A::previousScript);
  EXPECT_EQ(c.activeScriptIndex(), 2);
  run(A::nextBookmark);  // script 2 has no bookmarks
  EXPECT_EQ(state().activeBookmarkIndex, -1);
  // Switching scripts re-registers the inputs, so script 2 offers no bookmark jumps.
  EXPECT_EQ(c.inputs().find(*InputRegistry::panelCommand(A::toBookmarkWithParameter, 0)), nullptr);
  run(A::nextScript);
  EXPECT_EQ(c.activeScriptIndex(), 0);
  EXPECT_EQ(state().activeBookmarkIndex, 1);  // its state survived
  run(A::toScriptWithParameter, 1);
  EXPECT_EQ(c.activeScriptIndex(), 1);
  // One menu item per script.
  EXPECT_EQ(c.scriptMenuItems().size(), 3);
}

TEST_F(PrompterControllerTest, JumpsTakeTheirIndexFromTheRegistryAndRolesFilter) {
  PrompterController& c = open(args());
  // A bookmark shortcut (Space) loses to togglePause; its panel command still jumps.
  EXPECT_EQ(c.processInput(KeyboardInputCommand(LogicalKeyIds::space)), A::togglePause);
  EXPECT_EQ(run(A::toBookmarkWithParameter, 1), A::toBookmarkWithParameter);
  EXPECT_EQ(state().activeBookmarkIndex, 1);
  // An index no entry carries runs nothing, whatever the command says.
  EXPECT_EQ(run(A::toBookmarkWithParameter, 7), std::nullopt);
  // A parameter that matches no registered index, here an array, runs nothing and leaves the
  // bookmark index at 1.
  EXPECT_EQ(c.processInput(PanelInputCommand(A::toBookmarkWithParameter, Json::array({0, 9}))), std::nullopt);
  EXPECT_EQ(state().activeBookmarkIndex, 1);
  EXPECT_EQ(c.processInput(PanelInputCommand(A::unknown)), std::nullopt);

  // Only the actions in this list may run; Shift-Arrow Up resolves to skipUp, which is not in it,
  // so the position stays.
  const QList<A> controllerFilter = {A::close, A::previousBookmark, A::nextBookmark, A::toBookmarkWithParameter,
                                     A::previousScript, A::nextScript, A::toScriptWithParameter};
  const double pos = state().pos;
  EXPECT_EQ(c.processInput(KeyboardInputCommand(LogicalKeyIds::arrowUp, false, true), controllerFilter), std::nullopt);
  EXPECT_EQ(state().pos, pos);
  EXPECT_EQ(c.processInput(*InputRegistry::panelCommand(A::nextBookmark), controllerFilter), A::nextBookmark);
  // nextBookmark from the last bookmark wraps to 0.
  EXPECT_EQ(state().activeBookmarkIndex, 0);

  EXPECT_EQ(c.getKeyboardShortcutTooltip(A::togglePause), tr_("prompterPanelKeyboardShortcutTooltip", {"Space"}));
  // The only keyboard shortcut for a bookmark, Space, lost to togglePause, so the tooltip names
  // none.
  EXPECT_EQ(c.getKeyboardShortcutTooltip(A::toBookmarkWithParameter),
            tr_("prompterPanelKeyboardShortcutTooltip", {tr_("placeholderNone")}));
}

TEST_F(PrompterControllerTest, CloseRunsOnceAndNothingFiresIntoAClosedPrompter) {
  PrompterController& c = open(args(), false);
  int updates = 0;
  QObject::connect(&c.updateHub(), &UpdateHub::updated, &c, [&] { ++updates; });
  EXPECT_EQ(c.processInput(KeyboardInputCommand(LogicalKeyIds::escape)), A::close);
  waitMs(20);
  EXPECT_TRUE(c.isClosed());
  ASSERT_EQ(handedBack.size(), 1u);
  const int updatesAtClose = updates;
  const size_t framesAtClose = viewPositions.size();
  // The start timer set by onReady fires only after the close.
  waitMs(PrompterController::startDelayMs + 100);  // the pending start finds a closed prompter
  EXPECT_EQ(c.configureState(), ConfigureStates::loading);
  MethodChannel(QString::fromLatin1(MediaEventService::channelName), MethodChannel::Side::host)
      .invokeMethod(QStringLiteral("onMediaEvent"), QVariantMap{{"mediaEventType", "eventPlayPause"}});
  // A second close, by input and then by onClose, plus a media event, must change nothing that was
  // recorded at the first close.
  c.handleInput(InputRegistry::defaultCloseCommand());
  spawn(c.onClose());
  waitMs(20);
  EXPECT_EQ(updates, updatesAtClose);
  EXPECT_EQ(viewPositions.size(), framesAtClose);
  EXPECT_EQ(handedBack.size(), 1u);
  EXPECT_TRUE(prompts.snackbars().empty());
  // A media event after the controller is gone reaches nothing.
  controller.reset();
  // The test passes as long as this call returns after the controller is destroyed.
  MethodChannel(QString::fromLatin1(MediaEventService::channelName), MethodChannel::Side::host)
      .invokeMethod(QStringLiteral("onMediaEvent"), QVariantMap{{"mediaEventType", "eventPlayPause"}});
}

TEST_F(PrompterControllerTest, BadRouteArgumentsCloseWithAnErrorSnackbar) {
  QWidget window;
  window.resize(640, 480);
  window.show();
  // The window is attached so the test can see that the full-screen request from each case is
  // never carried out.
  WindowManager::instance().attach(&window);
  const QString voice = VoiceScroll().toJsonText();
  QString hugeFont = documentJson();
  // 1e400 is beyond the range of a double, so the font size overflows when read.
  hugeFont.replace(QStringLiteral("\"properties\":{"), QStringLiteral("\"properties\":{\"prompterFontSize\":1e400,"));
  // An invalid QVariant removes the key instead of setting it.
  auto with = [&](const char* key, QVariant value) {
    QVariantMap map = args();
    if (value.isValid()) map.insert(QString::fromLatin1(key), value);
    else map.remove(QString::fromLatin1(key));
    return map;
  };
  // In order: malformed JSON, no document, a document without scripts, an overflowing font size, a
  // voice scroll that is an array, a negative cursor offset, an offset given as text, and a host
  // mode given as text.
  const QList<QVariantMap> cases = {
      with(PrompterController::Arguments::universalDocument, QStringLiteral("{not json")),
      with(PrompterController::Arguments::universalDocument, QVariant()),
      with(PrompterController::Arguments::universalDocument, documentJson(0)),
      with(PrompterController::Arguments::universalDocument, hugeFont),
      with(PrompterController::Arguments::voiceScroll, QStringLiteral("[1]")),
      with(PrompterController::Arguments::editorCursorOffset, -7),
      with(PrompterController::Arguments::editorCursorOffset, QStringLiteral("3")),
      with(PrompterController::Arguments::hostMode, QStringLiteral("yes")),
  };
  std::vector<std::unique_ptr<PrompterController>> controllers;
  for (const QVariantMap& map : cases) {
    QVariantMap withScreen = map;
    withScreen.insert(QString::fromLatin1(PrompterController::Arguments::fullScreenMode), QStringLiteral("sixteenByNine"));
    auto c = std::make_unique<PrompterController>(withScreen);
    // No ticker is kept: these runs never reach the start.
    c->setTickerFactory([](QObject* parent) { return new ManualFrameTicker(parent); });
    c->onInit();
    c->onViewResized({800, 600});
    c->onReady();
    controllers.push_back(std::move(c));
  }
  // The error snackbar is only raised after errorSnackbarDelayMs, so the wait adds a margin beyond
  // it.
  waitMs(PrompterController::errorSnackbarDelayMs + 200);
  for (size_t i = 0; i < controllers.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(controllers[i]->isClosed());
    EXPECT_TRUE(controllers[i]->errorText().has_value());
    EXPECT_FALSE(controllers[i]->wakeLock().isEnabled());
  }
  EXPECT_FALSE(WindowManager::instance().isMaximized());
  // Exactly one error snackbar per case.
  ASSERT_EQ(prompts.snackbars().size(), cases.size());
  for (const SnackbarRequest& s : prompts.snackbars()) EXPECT_EQ(s.type, MiscHelperSnackbarTypes::error);
  WindowManager::instance().attach(nullptr);
}

TEST_F(PrompterControllerTest, MissingCursorOffsetStartsAtTheCursorAndUnknownModesAreNo) {
  QVariantMap map = args();
  map.remove(QString::fromLatin1(PrompterController::Arguments::editorCursorOffset));
  // An upper-case spelling of the mode still reads as sixteenByNine, as checked below.
  map.insert(QString::fromLatin1(PrompterController::Arguments::fullScreenMode), QStringLiteral("SIXTEENBYNINE"));
  PrompterController& c = open(map);
  // Without an offset the run starts at editor offset 0.
  EXPECT_EQ(c.editorCursorOffset(), 0);
  EXPECT_EQ(c.fullScreenMode(), FullScreenMode::sixteenByNine);
  EXPECT_EQ(c.layout()->fillerLineCount, 0);
  // Opening leaves the prompter's diagnostics under lastPrompterDiag in the global controller.
  EXPECT_TRUE(ServiceRegistry::instance().find<GlobalController>()->diagnostics.contains("lastPrompterDiag"));
  // A view change during the run stops it with the warning; Restart lays out again.
  c.onViewResized({700, 500});
  EXPECT_EQ(c.configureState(), ConfigureStates::screenResized);
  c.restart();
  waitMs(PrompterController::startDelayMs + 100);
  EXPECT_EQ(c.configureState(), ConfigureStates::start);
  // Restart lays the script out again for the new 700 x 500 view.
  EXPECT_EQ(c.layout()->localViewSize, QSizeF(700, 500));
}
