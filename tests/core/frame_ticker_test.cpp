/*
 * Checks the frame tickers, which emit ticked with the milliseconds since start. The manual ticker
 * moves only when advanced; the display ticker follows the window's update requests on platforms
 * that pace them by the display, and otherwise runs a timer at the refresh rate, which also takes
 * over when the display delivers no frames. The cases count ticks against elapsed time and check
 * that stopping ends them, even from inside a tick.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <memory>
#include "core/frame_ticker.h"

namespace {
struct TickLog {
  std::vector<qint64> elapsed;
  // Records each tick's elapsed milliseconds; the connection ends when the context object is
  // destroyed.
  void attach(FrameTicker& ticker, QObject* context) {
    QObject::connect(&ticker, &FrameTicker::ticked, context, [this](qint64 ms) { elapsed.push_back(ms); });
  }
};

std::unique_ptr<QWidget> shownWindow() {
  auto widget = std::make_unique<QWidget>();
  widget->resize(320, 240);
  widget->show();
  return widget;
}
}  // namespace

TEST(ManualFrameTicker, TicksOnlyWhileStartedWithElapsedTimeSinceStart) {
  ManualFrameTicker ticker;
  TickLog log;
  log.attach(ticker, &ticker);
  // Before start, advancing emits nothing.
  ticker.advance();
  EXPECT_TRUE(log.elapsed.empty());
  ticker.start();
  EXPECT_TRUE(ticker.isActive());
  ticker.advance(16);
  ticker.advance(17);
  ticker.stop();
  ticker.advance();
  // Elapsed time adds up from start: 16, then 16 + 17 = 33, and the advance after stop adds no
  // entry.
  EXPECT_EQ(log.elapsed, (std::vector<qint64>{16, 33}));
  ticker.start();
  // A new start counts from zero again, so this tick reads 5, not 33 + 5 = 38.
  ticker.advance(5);
  EXPECT_EQ(log.elapsed.back(), 5);
}

TEST(DisplayFrameTicker, OnlyPlatformsWhoseUpdateRequestsFollowTheDisplayPaceByThem) {
  const std::vector<std::pair<QString, bool>> cases = {{"xcb", false},  {"offscreen", false}, {"minimal", false},
                                                       {"wayland", true}, {"wayland-egl", true}, {"cocoa", true}};
  for (const auto& [name, paced] : cases) EXPECT_EQ(DisplayFrameTicker::platformPacesUpdates(name), paced) << name.toStdString();
}

TEST(DisplayFrameTicker, FallsBackToATimerAtTheRefreshRateUnderOffscreen) {
  auto widget = shownWindow();
  ASSERT_NE(widget->windowHandle(), nullptr);
  // Runs once with the shown window and once with no window at all; both must end up on the timer
  // here.
  for (QWindow* window : {widget->windowHandle(), static_cast<QWindow*>(nullptr)}) {
    DisplayFrameTicker ticker(window);
    TickLog log;
    log.attach(ticker, &ticker);
    QElapsedTimer clock;
    clock.start();
    ticker.start();
    EXPECT_EQ(ticker.pacing(), DisplayFrameTicker::Pacing::Timer);
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.elapsed.size() >= 10; }, 5000));
    // One display period, for example about 16.7 ms at 60 frames per second.
    const double periodMs = 1000.0 / ticker.framesPerSecond();
    // Never faster than the display (the generic update timer here would give about 180 per second).
    EXPECT_LE(static_cast<double>(log.elapsed.size()), clock.elapsed() / periodMs + 2);
    EXPECT_TRUE(std::is_sorted(log.elapsed.begin(), log.elapsed.end()));
    ticker.stop();
    const size_t count = log.elapsed.size();
    // Sixty milliseconds of events after stop must bring no further tick.
    QTest::qWait(60);
    EXPECT_EQ(log.elapsed.size(), count);
    EXPECT_FALSE(ticker.isActive());
  }
}

TEST(DisplayFrameTicker, DisplayPacingTicksOnTheWindowsUpdateRequests) {
  auto widget = shownWindow();
  QWindow* window = widget->windowHandle();
  DisplayFrameTicker ticker(window, nullptr, DisplayFrameTicker::Pacing::Display);
  TickLog log;
  log.attach(ticker, &ticker);
  int updateRequests = 0;
  // Counts the window's update requests without consuming them, since returning false passes each
  // event on.
  struct Counter : QObject {
    int* count;
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::UpdateRequest) ++*count;
      return false;
    }
  } counter;
  counter.count = &updateRequests;
  window->installEventFilter(&counter);
  ticker.start();
  EXPECT_EQ(ticker.pacing(), DisplayFrameTicker::Pacing::Display);
  ASSERT_TRUE(QTest::qWaitFor([&] { return log.elapsed.size() >= 10; }, 5000));
  // Ticks in this mode must come with update requests: at least five reached the window.
  EXPECT_GE(updateRequests, 5);
  ticker.stop();
  const size_t count = log.elapsed.size();
  QTest::qWait(60);
  EXPECT_EQ(log.elapsed.size(), count);
}

TEST(DisplayFrameTicker, TimerStandsInWhileTheDisplayDeliversNoFrames) {
  QWindow window;  // never created, so its update requests go nowhere
  DisplayFrameTicker ticker(&window, nullptr, DisplayFrameTicker::Pacing::Display);
  TickLog log;
  log.attach(ticker, &ticker);
  QElapsedTimer clock;
  clock.start();
  ticker.start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return log.elapsed.size() >= 10; }, 5000));
  // Even without frames from the display, the tick count stays within elapsed ms times frames per
  // second over 1000, plus 2.
  EXPECT_LE(static_cast<double>(log.elapsed.size()), clock.elapsed() * ticker.framesPerSecond() / 1000.0 + 2);
  ticker.stop();
}

TEST(DisplayFrameTicker, StoppingFromInsideATickEndsTheTicks) {
  DisplayFrameTicker ticker(nullptr);
  int ticks = 0;
  // Stops inside its first tick; 100 ms later that must still be the only tick.
  QObject::connect(&ticker, &FrameTicker::ticked, &ticker, [&](qint64) {
    ++ticks;
    ticker.stop();
  });
  ticker.start();
  QTest::qWait(100);
  EXPECT_EQ(ticks, 1);
}
