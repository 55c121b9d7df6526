// The display-paced frame ticker: 600 frames on the offscreen platform and under Xvfb, and how far
// each frame interval strays from 1/60 s (median, 99th percentile, largest).
//   bench_ticker                      both platforms (starts its own Xvfb)
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>
#include "bench_xvfb.h"
#include "core/frame_ticker.h"

namespace {
constexpr int frames = 600;
constexpr double periodUs = 1e6 / 60.0;

// Nearest rank, using index ceil(p·n) − 1. With 600 values and p = 0.5 this is ceil(300) − 1 =
// 299, the 300th smallest.
double percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  const auto index = static_cast<size_t>(std::ceil(p * values.size())) - 1;
  return values[std::min(index, values.size() - 1)];
}

// The window is shown before the loop because the ticker is built on it. Each interval's deviation
// is its absolute distance from 16,667 µs. over_1ms counts the intervals that stray by more than
// 1,000 µs.
void BM_TickerFrameIntervals(benchmark::State& state) {
  QWindow window;
  window.resize(640, 480);
  window.show();
  for (auto _ : state) {
    DisplayFrameTicker ticker(&window);
    QElapsedTimer clock;
    std::vector<qint64> stamps;
    stamps.reserve(frames + 1);
    QEventLoop loop;
    // The loop quits once there are 601 stamps, which give 600 intervals.
    QObject::connect(&ticker, &FrameTicker::ticked, &loop, [&](qint64) {
      stamps.push_back(clock.nsecsElapsed());
      if (int(stamps.size()) > frames) loop.quit();
    });
    clock.start();
    ticker.start();
    loop.exec();
    ticker.stop();
    std::vector<double> intervals, deviations;
    for (size_t i = 1; i < stamps.size(); ++i) {
      const double us = (stamps[i] - stamps[i - 1]) / 1000.0;
      intervals.push_back(us);
      deviations.push_back(std::fabs(us - periodUs));
    }
    state.SetIterationTime(clock.nsecsElapsed() / 1e9);
    state.counters["frames"] = double(intervals.size());
    state.counters["median_interval_ms"] = percentile(intervals, 0.5) / 1000.0;
    state.counters["median_dev_ms"] = percentile(deviations, 0.5) / 1000.0;
    state.counters["p99_dev_ms"] = percentile(deviations, 0.99) / 1000.0;
    state.counters["max_dev_ms"] = *std::max_element(deviations.begin(), deviations.end()) / 1000.0;
    state.counters["over_1ms"] = double(std::count_if(deviations.begin(), deviations.end(), [](double d) { return d > 1000; }));
    // Records whether the ticker actually ran display-paced or fell back to a timer on this
    // platform.
    state.SetLabel(QGuiApplication::platformName().toStdString() + (ticker.pacing() == DisplayFrameTicker::Pacing::Display
                                                                         ? " display-paced"
                                                                         : " timer-paced"));
  }
}
BENCHMARK(BM_TickerFrameIntervals)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
}  // namespace

// The platform must be set before QGuiApplication is built, and the application is destroyed
// before the child runs. The environment flag keeps the child from starting another Xvfb. A
// failing child makes the exit status 1, while a missing Xvfb still exits 0.
int main(int argc, char** argv) {
  // Offscreen here; the same run again under a private Xvfb in a child process.
  const bool child = qEnvironmentVariableIsSet("KESTRIVANE_BENCH_PLATFORM_CHILD");
  if (!child) qputenv("QT_QPA_PLATFORM", "offscreen");
  int status = 0;
  {
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
  }
  if (!child) {
    BenchXvfb xvfb;
    if (!xvfb.isRunning()) {
      std::fprintf(stderr, "bench_ticker: Xvfb could not be started; only the offscreen figures stand\n");
      return 0;
    }
    // Flushes this process's results so that they print before the child's.
    std::fflush(stdout);
    // The program path is quoted for the shell. The child gets only a context argument, which tags
    // its output as xcb, and no other arguments from this run.
    const std::string command = "KESTRIVANE_BENCH_PLATFORM_CHILD=1 QT_QPA_PLATFORM=xcb DISPLAY=" + xvfb.display() + " '" +
                                std::string(argv[0]) + "' --benchmark_context=platform=xcb";
    status = std::system(command.c_str());
  }
  return status == 0 ? 0 : 1;
}
