// Time from starting an executable to its first painted window, under a private Xvfb: the
// application against a bare Qt window built with the same flags, ten starts each, alternating.
// The first drawing into any window on the otherwise idle screen (X Damage on the root window)
// marks the paint.
//   bench_startup [--benchmark_...]   KESTRIVANE_STARTS=n changes the number of starts
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <vector>
#include <xcb/damage.h>
#include <xcb/xcb.h>
#include "bench_xvfb.h"

namespace {
using SteadyClock = std::chrono::steady_clock;

// Subscribes to Damage on the root window of the display it connects to, at the raw-rectangles
// level, so drawing in any window on the screen produces an event. startOnce drains it before each
// spawn and then waits for the next event. If the connection or the extension is missing, ready()
// stays false and the benchmark skips.
class DamageWatch {
 public:
  // The extension data gives the event base, and the version query must precede other Damage
  // requests; its reply is not needed. The flush sends the request before any child is started.
  explicit DamageWatch(const std::string& display) {
    _connection = xcb_connect(display.c_str(), nullptr);
    // xcb_connect returns a connection object even on failure, so the destructor still disconnects
    // it.
    if (xcb_connection_has_error(_connection)) return;
    const xcb_query_extension_reply_t* damage = xcb_get_extension_data(_connection, &xcb_damage_id);
    if (!damage || !damage->present) return;
    // Damage event codes are offset by this base, which nextDamage adds to XCB_DAMAGE_NOTIFY to
    // recognise them.
    _firstEvent = damage->first_event;
    xcb_discard_reply(_connection, xcb_damage_query_version(_connection, 1, 1).sequence);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(_connection)).data;
    const xcb_damage_damage_t id = xcb_generate_id(_connection);
    xcb_damage_create(_connection, id, screen->root, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
    xcb_flush(_connection);
    _ready = true;
  }
  ~DamageWatch() {
    if (_connection) xcb_disconnect(_connection);
  }
  bool ready() const { return _ready; }

  // Discards events left over from the previous start, such as the repaint after its window
  // closed, so that they cannot count as the next paint.
  void drain() {
    while (xcb_generic_event_t* event = xcb_poll_for_event(_connection)) free(event);
  }
  // The time of the next drawing on the screen, or none within the limit.
  std::optional<SteadyClock::time_point> nextDamage(std::chrono::milliseconds limit) {
    // Events that are not damage are dropped. The 0x7f mask clears the bit marking an event sent
    // by another client. Between reads it waits at most 5 ms on the socket, so the deadline is
    // checked about every 5 ms. The time returned is when the event was read, not when the server
    // drew.
    const auto until = SteadyClock::now() + limit;
    while (SteadyClock::now() < until) {
      while (xcb_generic_event_t* event = xcb_poll_for_event(_connection)) {
        const bool damage = (event->response_type & 0x7f) == _firstEvent + XCB_DAMAGE_NOTIFY;
        free(event);
        if (damage) return SteadyClock::now();
      }
      pollfd fd{xcb_get_file_descriptor(_connection), POLLIN, 0};
      poll(&fd, 1, 5);
    }
    return std::nullopt;
  }

 private:
  xcb_connection_t* _connection = nullptr;
  uint8_t _firstEvent = 0;
  bool _ready = false;
};

// ms collects the measured times of one executable in milliseconds.
struct Target {
  std::string name;
  std::string path;
  std::vector<double> ms;
};

// The child gets a minimal environment whose home and runtime directory are the shared temporary
// directory, and its output goes to /dev/null. The result is empty if the spawn fails or nothing
// is drawn within 15 s. The child is terminated and reaped in either case.
std::optional<double> startOnce(DamageWatch& watch, const Target& target, const std::string& display, const QString& home) {
  watch.drain();
  const std::string displayVar = "DISPLAY=" + display, homeVar = "HOME=" + home.toStdString();
  const std::string runtimeVar = "XDG_RUNTIME_DIR=" + home.toStdString();
  std::vector<std::string> env{displayVar, homeVar, runtimeVar, "QT_QPA_PLATFORM=xcb", "PATH=/usr/bin:/bin"};
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  char* argv[] = {const_cast<char*>(target.path.c_str()), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  // The clock starts before posix_spawn, so process creation counts towards the time.
  const auto started = SteadyClock::now();
  const int failed = posix_spawn(&pid, target.path.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (failed) return std::nullopt;
  const auto painted = watch.nextDamage(std::chrono::milliseconds(15000));
  ::kill(pid, SIGTERM);
  ::waitpid(pid, nullptr, 0);
  QThread::msleep(300);  // the screen settles before the next start
  if (!painted) return std::nullopt;
  return std::chrono::duration<double, std::milli>(*painted - started).count();
}

// Sorts a copy. For {3, 1, 2, 4} the sorted values are 1, 2, 3, 4 and n is even, so the result is
// (2 + 3) / 2 = 2.5.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Both executables are looked for next to this benchmark. Each gets one unmeasured start before
// the measured rounds. The rounds alternate the two targets, so slow drift of the machine affects
// both alike.
void BM_StartToFirstPaint(benchmark::State& state) {
  const QString binDir = QFileInfo(QCoreApplication::applicationFilePath()).absolutePath();
  std::vector<Target> targets{{"kestrivane", QDir(binDir).filePath(QStringLiteral("kestrivane")).toStdString(), {}},
                              {"bare window", QDir(binDir).filePath(QStringLiteral("startup_bare_window")).toStdString(), {}}};
  const int starts = qEnvironmentVariableIsSet("KESTRIVANE_STARTS") ? qEnvironmentVariableIntValue("KESTRIVANE_STARTS") : 10;
  for (auto _ : state) {
    BenchXvfb xvfb;
    if (!xvfb.isRunning()) {
      state.SkipWithError("Xvfb could not be started");
      return;
    }
    DamageWatch watch(xvfb.display());
    if (!watch.ready()) {
      state.SkipWithError("the X server has no Damage extension");
      return;
    }
    QTemporaryDir home;  // one home for every start: the first, unmeasured, start makes its files
    for (Target& target : targets) startOnce(watch, target, xvfb.display(), home.path());
    for (int i = 0; i < starts; ++i) {
      for (Target& target : targets) {
        const auto ms = startOnce(watch, target, xvfb.display(), home.path());
        if (!ms) {
          state.SkipWithError(("no painted window from " + target.name).c_str());
          return;
        }
        target.ms.push_back(*ms);
      }
    }
  }
  const double app = median(targets[0].ms), bare = median(targets[1].ms);
  // With manual time, the reported iteration time is the application's median rather than the
  // duration of the whole loop.
  state.SetIterationTime(app / 1000.0);
  state.counters["app_median_ms"] = app;
  state.counters["bare_median_ms"] = bare;
  state.counters["ratio"] = app / bare;
  state.counters["app_min_ms"] = *std::min_element(targets[0].ms.begin(), targets[0].ms.end());
  state.counters["app_max_ms"] = *std::max_element(targets[0].ms.begin(), targets[0].ms.end());
  std::printf("start to first painted window, median of %d starts: kestrivane %.1f ms, bare Qt window %.1f ms, ratio %.2f\n",
              int(targets[0].ms.size()), app, bare, app / bare);
}
BENCHMARK(BM_StartToFirstPaint)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
}  // namespace

// The application object must exist before applicationFilePath is used to find the targets.
// Unknown arguments end the run with status 1.
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
