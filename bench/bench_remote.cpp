// The remote link between a host and a controller in one process over 127.0.0.1: the round trip
// of one prompter command (the controller sends a key, the host runs it through its input registry
// and streams the new tick values back), alone and behind 1 MB document frames; and the host's
// tick stream at 60 frames per second.
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <vector>
#include "bench_main.h"
#include "core/utils/logical_keys.h"
#include "globals/models/app_settings.h"
#include "modules/prompter/host_prompter_interface.h"
#include "modules/prompter/input_registry.h"
#include "support/remote_pair.h"

namespace {
// A paired host that runs every forwarded input as the host prompter does and answers with the
// tick values that changed.
struct Link {
  TestSupport::RemotePair pair;
  InputRegistry registry;
  RemoteTickValues state{true, 0, true, 0.0};
  qint64 received = 0;
  qint64 documents = 0;

  Link() {
    RemoteTimings timings = TestSupport::quickRemoteTimings();
    timings.answerDelayMs = 0;
    pair.host->setTimings(timings);
    registry.registerGlobal(1, AppSettings::defaultActionAssignments());
    registry.registerForScript({}, AppSettings::defaultActionAssignments());
    pair.host->serverPrompterCommandListener = [this](const QString& data) {
      const CommandPtr command = decodeRemoteInputCommand(parseJson(data));
      if (const InputRegistry::Entry* entry = registry.find(*command); entry && entry->action == PrompterActions::togglePause)
        state.isPaused = !state.isPaused;
      state.pos += 1.5;
      pair.host->serverSendTickValues(state.isPaused, state.speedIndex, state.isMoveDownward, state.pos);
    };
    pair.controller->clientAddPrompterCommandListener({}, [this](const RemoteTickValues&) { ++received; });
  }
  bool ready() { return pair.pair(); }
};

QString spaceKey() { return KeyboardInputCommand(LogicalKeyIds::space).toJsonText(); }

double percentile(std::vector<double> samples, double p) {
  std::sort(samples.begin(), samples.end());
  return samples[std::min(samples.size() - 1, size_t(p * double(samples.size())))];
}

// One command, sent and waited for; microseconds.
double roundTrip(Link& link, const QString& command) {
  const qint64 before = link.received;
  QElapsedTimer timer;
  timer.start();
  link.pair.controller->clientSendCommand(command);
  while (link.received == before) QCoreApplication::processEvents(QEventLoop::AllEvents);
  return double(timer.nsecsElapsed()) / 1000.0;
}

void report(benchmark::State& bench, const std::vector<double>& samples) {
  bench.counters["p50_us"] = percentile(samples, 0.50);
  bench.counters["p99_us"] = percentile(samples, 0.99);
  bench.counters["max_us"] = *std::max_element(samples.begin(), samples.end());
  bench.counters["commands"] = double(samples.size());
}

constexpr int commands = 10000;

// The benchmark's run: that many commands, each sent and waited for, and their times reported.
void measureRoundTrips(benchmark::State& bench, Link& link) {
  const QString command = spaceKey();
  std::vector<double> samples;
  for (auto _ : bench) {
    samples.clear();
    for (int i = 0; i < commands; ++i) samples.push_back(roundTrip(link, command));
  }
  report(bench, samples);
}
}  // namespace

static void BM_CommandRoundTrip(benchmark::State& bench) {
  Link link;
  if (!link.ready()) return bench.SkipWithError("the pair did not connect");
  measureRoundTrips(bench, link);
}
BENCHMARK(BM_CommandRoundTrip)->Iterations(1)->Unit(benchmark::kMillisecond);

static void BM_CommandRoundTripBehindDocument(benchmark::State& bench) {
  Link link;
  // The host opens each document as soon as it arrives; the next one is sent at once, so a 1 MB
  // frame is always on its way while the commands go.
  const std::string bytes = QByteArray(768 * 1024, 'k').toBase64().toStdString();  // 1 MB as Base64
  Json payload = Json::object();
  payload["path"] = "/presenter/talk.kvnd";
  payload["name"] = "talk.kvnd";
  payload["bytes"] = bytes;
  RemoteManagerService::Hooks hooks;
  hooks.openDocumentFromRemote = [&link](Json, QObject*) -> QCoro::Task<std::optional<QString>> {
    ++link.documents;
    co_return std::nullopt;
  };
  RemoteManagerService::setHooks(hooks);
  if (!link.ready()) return bench.SkipWithError("the pair did not connect");
  link.pair.controller->remoteSendDocumentListener = [&link, &payload](std::optional<QString>) {
    link.pair.controller->clientRemoteSendDocumentRequest(payload);
  };
  link.pair.controller->clientRemoteSendDocumentRequest(payload);
  measureRoundTrips(bench, link);
  bench.counters["documents"] = double(link.documents);
  link.pair.controller->remoteSendDocumentListener = {};
  RemoteManagerService::setHooks({});
}
BENCHMARK(BM_CommandRoundTripBehindDocument)->Iterations(1)->Unit(benchmark::kMillisecond);

static void BM_TickStream60fps(benchmark::State& bench) {
  Link link;
  if (!link.ready()) return bench.SkipWithError("the pair did not connect");
  constexpr int frames = 600;  // 10 s
  std::vector<double> positions;
  link.pair.controller->clientAddPrompterCommandListener({}, [&positions](const RemoteTickValues& v) { positions.push_back(v.pos); });
  for (auto _ : bench) {
    positions.clear();
    int sent = 0;
    QTimer frame;
    frame.setTimerType(Qt::PreciseTimer);
    frame.setInterval(1000 / 60);
    QObject::connect(&frame, &QTimer::timeout, &frame, [&] {
      if (sent == frames) return frame.stop();
      ++sent;
      link.pair.host->serverSendTickValues(false, 5, true, sent * 2.5);
    });
    frame.start();
    TestSupport::waitUntil([&] { return int(positions.size()) == frames; }, 15000);
  }
  int reordered = 0;
  for (size_t i = 1; i < positions.size(); ++i) reordered += positions[i] <= positions[i - 1] ? 1 : 0;
  bench.counters["sent"] = frames;
  bench.counters["received"] = double(positions.size());
  bench.counters["dropped"] = double(frames - int(positions.size()));
  bench.counters["reordered"] = reordered;
}
BENCHMARK(BM_TickStream60fps)->Iterations(1)->Unit(benchmark::kMillisecond);

KESTRIVANE_BENCHMARK_MAIN();
