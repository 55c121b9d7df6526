// The long run: the 20,000-word script plays at the highest speed, down and back up again and again,
// for ten minutes in the prompter of a 1920 x 1080 window, on the display's
// own frame ticker. Prints the resident memory when playing starts, after one minute and at the end,
// and the longest frame (the longest gap between two painted frames of the text) against one display
// interval, with the count of frames longer than one and a half intervals. The goal: less than 5 MB
// of growth after the first minute, no frame longer than two display intervals.
// KESTRIVANE_LONG_RUN_SECONDS shortens (or lengthens) the run; not run by the tests.
#include <benchmark/benchmark.h>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <cstdio>
#include "bench_app_shell.h"
#include "bench_measure.h"
#include "bench_scripts.h"
#include "globals/models/voice_scroll.h"
#include "modules/prompter/prompter_controller.h"
#include "modules/prompter/widgets/prompter_view.h"

namespace {
// The gaps between two paints of the prompter's text, the longest and how many.
class FrameWatch : public QObject {
 public:
  explicit FrameWatch(double intervalMs) : _intervalNs(qint64(intervalMs * 1e6)) {}
  QElapsedTimer clock;
  qint64 lastPaintNs = -1;
  qint64 longestGapNs = 0;
  qint64 longestAtMs = 0;
  qint64 frames = 0;
  qint64 framesOver50Ms = 0;
  qint64 framesOver1_5Intervals = 0;
  qint64 framesOver2Intervals = 0;
  qint64 longestOverallNs = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && qobject_cast<PrompterView*>(watched)) {
      const qint64 now = clock.nsecsElapsed();
      if (lastPaintNs >= 0) {
        const qint64 gap = now - lastPaintNs;
        if (gap > 50'000'000) ++framesOver50Ms;
        if (2 * gap > 3 * _intervalNs) ++framesOver1_5Intervals;
        if (gap > 2 * _intervalNs) ++framesOver2Intervals;
        longestOverallNs = std::max(longestOverallNs, gap);
        if (gap > longestGapNs) {
          longestGapNs = gap;
          longestAtMs = now / 1'000'000;
        }
      }
      lastPaintNs = now;
      ++frames;
    }
    return false;
  }

 private:
  qint64 _intervalNs;
};

double displayIntervalMs() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  const double rate = screen ? screen->refreshRate() : 0;
  return 1000.0 / (rate >= 1 && rate <= 1000 ? rate : 60.0);
}

void BM_LongRun(benchmark::State& state) {
  const int seconds = qEnvironmentVariableIntValue("KESTRIVANE_LONG_RUN_SECONDS");
  const qint64 runMs = 1000 * qint64(seconds > 0 ? seconds : 600);
  const qint64 firstMinuteMs = std::min<qint64>(60'000, runMs / 2);
  auto doc = bench::generatedDocument();
  doc->activeScriptIndex = 0;
  const QVariantMap args = PrompterController::routeArguments(-1, FullScreenMode::no, false,
                                                              QString::fromUtf8(doc->toText()), VoiceScroll().toJsonText());
  doc.reset();
  for (auto _ : state) {
    bench::shell()->navigator->push(QString::fromLatin1(PrompterController::routeName), args);
    PrompterController* controller = nullptr;
    bench::App::waitFor([&] {
      controller = ServiceRegistry::instance().tryFind<PrompterController>();
      return controller && controller->configureState() == ConfigureStates::start && controller->isScriptStateReady();
    });
    if (!controller || controller->configureState() != ConfigureStates::start) {
      state.SkipWithError("the prompter did not start");
      return;
    }
    ScriptState& script = controller->scriptState();
    script.isPaused = false;
    script.speedIndex = ScriptState::maxSpeedIndex;
    script.isMoveDownward = true;

    const double intervalMs = displayIntervalMs();
    FrameWatch watch(intervalMs);
    qApp->installEventFilter(&watch);
    watch.clock.start();
    const double startMb = residentNowMb();
    double firstMinuteMb = 0;
    double firstMinuteLongestMs = 0;
    int turns = 0;
    constexpr qint64 downMs = 90'000, upMs = 30'000;
    qint64 legStartMs = 0;
    std::printf("playing %.0f px of script: %.1f MB resident at the start\n", controller->engine().allLinesHeight(), startMb);
    std::fflush(stdout);
    qint64 nextReportMs = firstMinuteMs;
    while (watch.clock.elapsed() < runMs) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      // Back and forth: one pass of the script takes longer than the run at this speed, so the
      // direction turns after 90 s down and 30 s up (and at either end): every part of the run is
      // read in both directions and the position works its way through half the script.
      const double share = controller->scriptPercentage();
      const qint64 legMs = watch.clock.elapsed() - legStartMs;
      if (script.isMoveDownward ? share >= 0.999 || legMs >= downMs : share <= 0.001 || legMs >= upMs) {
        script.isMoveDownward = !script.isMoveDownward;
        legStartMs = watch.clock.elapsed();
        ++turns;
      }
      if (watch.clock.elapsed() >= nextReportMs) {
        const double mb = residentNowMb();
        std::printf("%4lld s: %.1f MB resident, %lld frames (%lld over 1.5 intervals), longest %.1f ms at %.1f s, %d turns, position %.0f\n",
                    (long long)(watch.clock.elapsed() / 1000), mb, (long long)watch.frames,
                    (long long)watch.framesOver1_5Intervals, double(watch.longestGapNs) / 1e6, double(watch.longestAtMs) / 1e3,
                    turns, script.pos);
        std::fflush(stdout);
        if (firstMinuteMb == 0) {
          firstMinuteMb = mb;
          firstMinuteLongestMs = double(watch.longestGapNs) / 1e6;
          watch.longestGapNs = 0;  // what follows counts on its own
        }
        nextReportMs += 60'000;
      }
    }
    const double endMb = residentNowMb();
    qApp->removeEventFilter(&watch);
    state.counters["residentStartMB"] = startMb;
    state.counters["resident1minMB"] = firstMinuteMb;
    state.counters["residentEndMB"] = endMb;
    state.counters["growthAfter1minMB"] = endMb - firstMinuteMb;
    state.counters["longestFrameFirstMinMs"] = firstMinuteLongestMs;
    state.counters["longestFrameAfterMs"] = double(watch.longestGapNs) / 1e6;
    state.counters["frames"] = double(watch.frames);
    state.counters["framesOver50ms"] = double(watch.framesOver50Ms);
    state.counters["turns"] = turns;
    state.counters["framesOver1.5Intervals"] = double(watch.framesOver1_5Intervals);
    state.counters["framesOver2Intervals"] = double(watch.framesOver2Intervals);
    const double longest = double(watch.longestOverallNs) / 1e6;
    state.counters["longestFrameMs"] = longest;
    state.counters["displayIntervalMs"] = intervalMs;
    std::printf("longest gap between two painted frames over %lld s: now %.1f ms, floor (one display interval) %.1f ms, "
                "ratio %.2f (goal: at most 2); %lld of %lld frames over 1.5 intervals, %lld over two\n",
                (long long)(watch.clock.elapsed() / 1000), longest, intervalMs, longest / intervalMs,
                (long long)watch.framesOver1_5Intervals, (long long)watch.frames, (long long)watch.framesOver2Intervals);
    state.SetIterationTime(double(watch.clock.elapsed()) / 1e3);
    bench::shell()->navigator->back();
    bench::App::waitFor([] { return !ServiceRegistry::instance().tryFind<PrompterController>(); });
  }
}
BENCHMARK(BM_LongRun)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
}  // namespace

KESTRIVANE_SHELL_BENCHMARK_MAIN()
