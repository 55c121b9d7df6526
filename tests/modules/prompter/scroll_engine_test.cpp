/*
 * Checks ScrollEngine, which moves a ScriptState's position on each tick by a repeating per-speed
 * cycle of pixel steps, stops at the script's ends, and holds outside positions to that range. It
 * also checks the speed estimate that the engine measures from timed frames, the remaining or
 * elapsed time derived from it, the hours-minutes-seconds text, and the script percentage.
 * FakeClock is passed to the engine's constructor so tests can set each timestamp. runFrames sends
 * frames through jumpToPosition, and that call also drives the time measurement. The last test
 * uses the real clock and the display-paced ticker inside a Qt event loop.
 */
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTimer>
#include <cmath>
#include <limits>
#include "core/frame_ticker.h"
#include "modules/prompter/models/script_state.h"
#include "modules/prompter/scroll_engine.h"

namespace {
// The view height given to tick. With an all-lines height of 1000, the lowest reachable position
// is 1000 - 200 = 800.
constexpr double viewport = 200;

// A clock the test moves by hand.
struct FakeClock {
  // Milliseconds, read each time the engine calls the clock. Tests change it between calls.
  qint64 now = 0;
  Clock clock() {
    // Captures this, so the FakeClock must outlive any engine built with this clock.
    return [this] { return now; };
  }
};

// Builds an unpaused state at the given speed index, position and direction. The first constructor
// argument is the paused flag.
ScriptState moving(int speedIndex, double pos = 0, bool downward = true) {
  ScriptState state(false, speedIndex);
  state.pos = pos;
  state.isMoveDownward = downward;
  return state;
}

// Passes true for both flags: a false in either makes tick leave the state unmoved. Records the
// position after each frame.
std::vector<double> positionsAfterFrames(ScrollEngine& engine, ScriptState& state, int frames) {
  std::vector<double> positions;
  for (int i = 0; i < frames; ++i) {
    engine.tick(state, viewport, true, true);
    positions.push_back(state.pos);
  }
  return positions;
}

// Feeds frames at 60 per second (timestamps rounded up to whole ms) through jumpToPosition.
void runFrames(ScrollEngine& engine, FakeClock& fake, const ScriptState& state, int frames) {
  const qint64 start = fake.now;
  for (int i = 1; i <= frames; ++i) {
    // Rounding up gives gaps of 17, 17 and 16 ms, so 3 frames end at 50 ms and 30 frames end at
    // 500 ms.
    fake.now = start + static_cast<qint64>(std::ceil(i * 1000.0 / 60.0));
    // Jumps to the current position with a no-op show callback. The position never changes, so
    // only the clock drives the measurement.
    engine.jumpToPosition(state, state.pos, true, [](double) {});
  }
}
}  // namespace

TEST(ScrollEngine, SpeedTableHasNineteenCyclesAveragingHalfThePixelsOfTheShownSpeed) {
  // Even indexes alternate two steps and odd indexes repeat one. Index 0 averages (0 + 1) / 2 =
  // 0.5 and index 18 averages 9.5.
  const ScrollEngine::SpeedList expected = {{0, 1}, {1}, {1, 2}, {2}, {2, 3}, {3}, {3, 4}, {4}, {4, 5}, {5},
                                            {5, 6}, {6}, {6, 7}, {7}, {7, 8}, {8}, {8, 9}, {9}, {9, 10}};
  ScrollEngine engine;
  ASSERT_EQ(engine.speedList(), expected);
  for (int k = 0; k < ScriptState::speedCount; ++k) {
    EXPECT_DOUBLE_EQ(engine.meanPixelsPerFrame(k), (k + 1) / 2.0) << k;
    EXPECT_EQ(ScrollEngine::shownSpeed(k), k + 1);
  }
  // Rebuilding the table gives the same list.
  engine.initSpeedList();
  EXPECT_EQ(engine.speedList(), expected);
}

TEST(ScrollEngine, SuccessiveFramesStartWithTheCyclesSecondStep) {
  struct Case {
    int speedIndex;
    bool downward;
    double start;
    std::vector<double> positions;
  };
  // Moves follow the cycle starting at its second step and wrapping. Index 0 {0,1} moves 1, 0, 1,
  // 0. Index 18 {9,10} moves 10, 9, 10, 9. Going upward subtracts the same steps.
  const std::vector<Case> cases = {
      {0, true, 0, {1, 1, 2, 2, 3, 3}},
      {18, true, 0, {10, 19, 29, 38, 48}},
      {7, true, 0, {4, 8, 12}},
      {18, false, 100, {90, 81, 71}},
      // Indexes from outside are read as the nearest valid one.
      {99, true, 0, {10, 19, 29}},
      {-5, true, 0, {1, 1, 2}},
  };
  for (const auto& c : cases) {
    ScrollEngine engine;
    // Large enough that the end clamp never applies.
    engine.setAllLinesHeight(1e6);
    ScriptState state = moving(0, c.start, c.downward);
    state.speedIndex = c.speedIndex;  // bypasses the constructor's clamp, like a decoded peer value
    EXPECT_EQ(positionsAfterFrames(engine, state, static_cast<int>(c.positions.size())), c.positions)
        << "index " << c.speedIndex;
  }
}

TEST(ScrollEngine, PrepareForScriptRestartsTheCycle) {
  ScrollEngine engine;
  engine.setAllLinesHeight(1e6);
  ScriptState state = moving(0);
  engine.tick(state, viewport, true, true);
  // The first tick used the cycle's second step and left the step index at 1.
  EXPECT_EQ(engine.speedStepIndex(), 1);
  // Without this reset, the next index-0 step would be 0 and the position would stay at 1.
  engine.prepareForScript();
  EXPECT_EQ(engine.speedStepIndex(), 0);
  engine.tick(state, viewport, true, true);
  EXPECT_EQ(state.pos, 2);
}

TEST(ScrollEngine, EndClampsStopAtTheEdgeWithIndexZeroKeepingPauseAndDirection) {
  ScrollEngine engine;
  engine.setAllLinesHeight(1000);

  // Index 7 moves 4: 795 to 799, then 803 is held at 800. The speed index then drops to 0, and the
  // position stays at the edge.
  ScriptState down = moving(7, 795);
  EXPECT_EQ(positionsAfterFrames(engine, down, 3), (std::vector<double>{799, 800, 800}));
  EXPECT_EQ(down.speedIndex, 0);
  EXPECT_FALSE(down.isPaused);
  EXPECT_TRUE(down.isMoveDownward);

  // Index 5 moves 3: 4 to 1, then -2 is held at 0.
  ScriptState up = moving(5, 4, false);
  engine.tick(up, viewport, true, true);
  EXPECT_EQ(up.pos, 1);
  engine.tick(up, viewport, true, true);
  EXPECT_EQ(up.pos, 0);
  EXPECT_EQ(up.speedIndex, 0);
  EXPECT_FALSE(up.isPaused);
  EXPECT_FALSE(up.isMoveDownward);
}

TEST(ScrollEngine, APositionFromElsewhereIsHeldToTheScriptsRange) {
  const struct {
    double allLines, view, pos, held;
  } cases[] = {
      {1000, 200, 350.5, 350.5}, {1000, 200, -1e300, 0},  {1000, 200, 1e300, 800},
      {1000, 200, -0.5, 0},      {1000, 200, 800.5, 800}, {1000, 200, std::nan(""), 0},
      // A script shorter than its view ends above its start.
      {150, 200, -50, -50},      {150, 200, -60, -50},    {150, 200, 10, 0},
  };
  // The range runs from 0 to allLines - view. NaN goes to 0. When the script is shorter than the
  // view, the end is negative, so 150 - 200 gives the range -50..0.
  for (const auto& c : cases) {
    ScrollEngine engine;
    engine.setAllLinesHeight(c.allLines);
    // clampToRange uses this remote view height, not the viewport passed to tick.
    engine.setRemoteViewHeight(c.view);
    EXPECT_EQ(engine.clampToRange(c.pos), c.held) << c.allLines << " " << c.view << " " << c.pos;
  }
}

TEST(ScrollEngine, PausedNotStartedOrDetachedScriptsDoNotMoveButPausedOnesAreStillShown) {
  ScrollEngine engine;
  engine.setAllLinesHeight(1e6);
  ScriptState paused(true, 18);
  paused.pos = 50;
  // A paused state returns false and does not move. Neither do the not-started call (third
  // argument false) or the detached call (fourth argument false).
  EXPECT_FALSE(engine.tick(paused, viewport, true, true));
  ScriptState running = moving(18, 50);
  EXPECT_FALSE(engine.tick(running, viewport, false, true));
  EXPECT_FALSE(engine.tick(running, viewport, true, false));
  EXPECT_EQ(paused.pos, 50);
  EXPECT_EQ(running.pos, 50);
  // None of the refused ticks advanced the step cycle.
  EXPECT_EQ(engine.speedStepIndex(), 0);

  double shown = -1;
  // With true, a paused script is still shown at its position and the call returns true. With
  // false, the call returns false and never calls the callback.
  EXPECT_TRUE(engine.jumpToPosition(paused, paused.pos, true, [&](double pos) { shown = pos; }));
  EXPECT_EQ(shown, 50);
  shown = -1;
  EXPECT_FALSE(engine.jumpToPosition(paused, paused.pos, false, [&](double pos) { shown = pos; }));
  EXPECT_EQ(shown, -1);
}

TEST(ScrollEngine, EstimateAtSixtyFramesPerSecondGivesTheRemainingTime) {
  FakeClock fake;
  ScrollEngine engine(fake.clock());
  engine.setShowsRemainingTime(true);
  engine.setRemoteViewHeight(1080);
  // Range 5700. Index 18 averages 9.5 px a frame, or 0.57 px/ms at 60 fps, so 5700 / 0.57 = 10000
  // ms remain.
  engine.setAllLinesHeight(1080 + 5700);
  ScriptState state = moving(18);

  // Starts the measurement at 0 ms.
  engine.calculateTimeProgress(state);  // the first frame, at 0 ms
  runFrames(engine, fake, state, 30);  // half a second: still measuring
  EXPECT_FALSE(engine.speedEstimate());
  // 70 frames in all, about 1167 ms, is enough for an estimate.
  runFrames(engine, fake, state, 40);
  ASSERT_TRUE(engine.speedEstimate());
  EXPECT_NEAR(*engine.speedEstimate(), 9.5 / (1000.0 / 60.0), 0.002);
  EXPECT_NEAR(engine.timeProgress(), 10000, 30);
  EXPECT_EQ(engine.timeProgressText(), "00:00:10");

  // Elapsed time counts the distance read; the estimate stays until the next reset.
  const double estimate = *engine.speedEstimate();
  engine.setShowsRemainingTime(false);
  state.pos = 2850;
  // With remaining time off, time counts up from the top: 2850 / 0.57 = 5000 ms.
  runFrames(engine, fake, state, 1);
  EXPECT_EQ(*engine.speedEstimate(), estimate);
  EXPECT_NEAR(engine.timeProgress(), 5000, 15);
}

TEST(ScrollEngine, LongGapDiscardsTheEstimateAndItIsMeasuredAgain) {
  FakeClock fake;
  ScrollEngine engine(fake.clock());
  engine.setAllLinesHeight(7000);
  ScriptState state = moving(18, 100);
  runFrames(engine, fake, state, 70);
  ASSERT_TRUE(engine.speedEstimate());

  // A 1500 ms gap drops the estimate, and the next 70 frames measure it again.
  fake.now += 1500;
  engine.calculateTimeProgress(state);
  EXPECT_FALSE(engine.speedEstimate());
  runFrames(engine, fake, state, 70);
  EXPECT_TRUE(engine.speedEstimate());
}

TEST(ScrollEngine, MeasurementWithoutAUsableMeanGapStartsAgain) {
  struct Case {
    const char* name;
    std::vector<qint64> gaps;  // after the first frame
  };
  // In each case, the measurement restarts instead of producing an estimate, and the time stays 0
  // until normal frames follow.
  const std::vector<Case> cases = {
      {"first gap of exactly one second", {1000}},
      {"frames within one millisecond, then a second", {0, 0, 0, 1000}},
      {"clock going backwards", {16, -40}},
  };
  for (const auto& c : cases) {
    FakeClock fake;
    ScrollEngine engine(fake.clock());
    engine.setAllLinesHeight(7000);
    ScriptState state = moving(18, 100);
    engine.calculateTimeProgress(state);
    for (qint64 gap : c.gaps) {
      fake.now += gap;
      engine.calculateTimeProgress(state);
    }
    EXPECT_FALSE(engine.speedEstimate()) << c.name;
    EXPECT_EQ(engine.timeProgress(), 0) << c.name;
    runFrames(engine, fake, state, 70);
    EXPECT_TRUE(engine.speedEstimate()) << c.name;
    EXPECT_GT(engine.timeProgress(), 0) << c.name;
  }
}

TEST(ScrollEngine, TimeIsZeroWithoutARangeOrWithBrokenInputs) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double allLinesHeight, remoteViewHeight, pos;
    bool remaining;
  };
  // Zero or negative range (500 or 600 against a 600 view), NaN or infinite heights, NaN position,
  // an elapsed time from above the top, and a remaining time from past the end all give 0.
  const std::vector<Case> cases = {{500, 600, 0, true},     {600, 600, 0, true},    {nan, 600, 0, true},
                                   {7000, 600, nan, false}, {inf, 600, 10, true},   {7000, 600, -50, false},
                                   {7000, 600, 9000, true}, {7000, 600, 1e300, false}};
  for (const auto& c : cases) {
    FakeClock fake;
    ScrollEngine engine(fake.clock());
    engine.setAllLinesHeight(c.allLinesHeight);
    engine.setRemoteViewHeight(c.remoteViewHeight);
    engine.setShowsRemainingTime(c.remaining);
    ScriptState state = moving(18, c.pos);
    runFrames(engine, fake, state, 70);
    const qint64 ms = engine.timeProgress();
    // A huge elapsed position yields a capped positive time.
    if (c.pos == 1e300) {
      EXPECT_GT(ms, 0);  // capped, not overflowed
    } else {
      EXPECT_EQ(ms, 0) << c.allLinesHeight << " " << c.remoteViewHeight << " " << c.pos;
    }
  }
}

TEST(ScrollEngine, TimeProgressIsWrittenAsHoursMinutesSeconds) {
  // Seconds are truncated (999 ms gives 0 s, 187500 ms gives 3:07). Hours go past 99, and
  // negatives show as zero.
  const std::vector<std::pair<qint64, QString>> cases = {
      {0, "00:00:00"},        {999, "00:00:00"},        {83000, "00:01:23"},       {187500, "00:03:07"},
      {3600000, "01:00:00"}, {36000000, "10:00:00"}, {360000000, "100:00:00"}, {-5000, "00:00:00"}};
  for (const auto& [ms, text] : cases) EXPECT_EQ(ScrollEngine::formatTimeProgress(ms), text) << ms;
}

TEST(ScrollEngine, ScriptPercentageStaysWithinZeroAndOne) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double allLinesHeight, pos, expected;
  };
  // The view the lines were laid out for is 1000 high.
  const std::vector<Case> cases = {{3000, 0, 0},   {3000, 1000, 0.5}, {3000, 2000, 1}, {3000, 5000, 1},
                                   {3000, -10, 0}, {1000, 500, 0},    {800, 0, 0},     {3000, nan, 0}};
  ScrollEngine engine;
  engine.setRemoteViewHeight(1000);
  for (const auto& c : cases) {
    engine.setAllLinesHeight(c.allLinesHeight);
    ScriptState state = moving(0, c.pos);
    EXPECT_DOUBLE_EQ(engine.scriptPercentage(&state), c.expected) << c.allLinesHeight << " " << c.pos;
  }
  EXPECT_EQ(engine.scriptPercentage(nullptr), 0);
}

TEST(ScriptState, StartsAtTheTopMovingDownWithItsInitialPauseAndSpeed) {
  // A speed of 25 is clamped to the highest index, 18, and -3 to 0.
  const ScriptState state(true, 25);
  EXPECT_TRUE(state.isPaused);
  EXPECT_EQ(state.speedIndex, 18);
  EXPECT_TRUE(state.isMoveDownward);
  EXPECT_EQ(state.pos, 0);
  EXPECT_EQ(state.activeBookmarkIndex, -1);
  EXPECT_TRUE(state.bookmarks.isEmpty());
  EXPECT_TRUE(state.bookmarkMenuItems.isEmpty());
  EXPECT_EQ(ScriptState(false, -3).speedIndex, 0);
}

// The same estimate with the system's own clock and the display-paced ticker, as the prompter runs.
TEST(ScrollEngine, TheRealClockAndTickerGiveTheEstimateInPixelsPerMillisecond) {
  ScrollEngine engine;  // the steady clock
  engine.setShowsRemainingTime(true);
  engine.setRemoteViewHeight(1080);
  engine.setAllLinesHeight(1080 + 5700);
  ScriptState state = moving(18);
  // Ticks at the display's frame rate. No parent is given.
  DisplayFrameTicker ticker(nullptr);
  int frames = 0;
  QEventLoop loop;
  QObject::connect(&ticker, &FrameTicker::ticked, &loop, [&](qint64) {
    engine.jumpToPosition(state, state.pos, true, [](double) {});
    // Stops after 90 frames or as soon as an estimate exists.
    if (++frames == 90 || engine.speedEstimate()) loop.quit();
  });
  // Ends the loop after 5 s if the ticker never produces an estimate.
  QTimer::singleShot(5000, &loop, &QEventLoop::quit);
  engine.calculateTimeProgress(state);
  ticker.start();
  loop.exec();
  ticker.stop();
  ASSERT_TRUE(engine.speedEstimate());
  // 9.5 pixels a frame at the ticker's rate; a loaded machine may stretch the frames.
  const double perFrameMs = 1000.0 / ticker.framesPerSecond();
  // At 60 fps this accepts 9.5 / 50 = 0.19 up to 9.5 / 13.33 = 0.7125 px/ms. That allows frames up
  // to three times longer or 20% shorter than the ticker's rate.
  EXPECT_GT(*engine.speedEstimate(), 9.5 / (perFrameMs * 3));
  EXPECT_LT(*engine.speedEstimate(), 9.5 / (perFrameMs * 0.8));
  EXPECT_GT(engine.timeProgress(), 0);
}
