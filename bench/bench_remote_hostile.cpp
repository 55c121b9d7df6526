// The paired controller's round trip (a key sent, the host's tick values back) while another
// process, standing for a device on the network, sends the host 10,000 hostile frames and a flood
// of connections, three rounds over; and the host's resident memory before and after each round.
// Then what links cost the host: 1,000 half-open handshakes of 790 KB each, a paired controller
// that stops reading while it asks 30 times for an 8 MB document, 1,000 links coming and going
// while the host's editor shows a document, and 20 s of ping floods.
#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <sys/resource.h>
#include <string_view>
#include <unistd.h>
#include <vector>
#include "bench_app_shell.h"
#include "bench_measure.h"
#include "core/service_registry.h"
#include "modules/editor/editor_controller.h"
#include "globals/controllers/app_logger.h"
#include "support/hostile_peers.h"

namespace {
double percentile(std::vector<double> samples, double p) {
  std::sort(samples.begin(), samples.end());
  return samples[std::min(samples.size() - 1, size_t(p * double(samples.size())))];
}

// The host's log goes to its file as in the application; its console copy is kept off the report.
struct QuietConsole {
  int saved = dup(STDOUT_FILENO);
  QuietConsole() {
    std::fflush(stdout);
    if (FILE* null = std::fopen("/dev/null", "w")) {
      dup2(fileno(null), STDOUT_FILENO);
      std::fclose(null);
    }
  }
  ~QuietConsole() {
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
  }
};

// A driven pair whose host logs to a file of its own, as the application's does.
struct LoggedPair {
  QTemporaryDir folder;
  LoggerOutput output{folder.filePath(QStringLiteral("kestrivane.log"))};
  std::unique_ptr<AppLogger> logger;
  std::unique_ptr<TestSupport::DrivenPair> driven;

  LoggedPair() {
    output.initialize();
    logger = std::make_unique<AppLogger>(LoggerFilter{}, LoggerPrinter{}, &output);
    driven = std::make_unique<TestSupport::DrivenPair>(TestSupport::quickRemoteTimings(), logger.get());
  }
};

constexpr int rounds = 3;
constexpr int framesPerRound = 10000;
}  // namespace

static void BM_RoundTripUnderHostilePeers(benchmark::State& bench) {
  LoggedPair logged;
  TestSupport::DrivenPair& driven = *logged.driven;
  // Each round starts two minutes after the last: the address the flood got refused is let in again.
  qint64 skipped = 0;
  driven.pair.host->setClock([&skipped, steady = steadyClock()] { return steady() + skipped; });
  if (!driven.pair.pair()) return bench.SkipWithError("the pair did not connect");
  std::vector<double> samples;
  int unanswered = 0, sent = 0;
  std::vector<double> resident;
  for (auto _ : bench) {
    QuietConsole quiet;
    for (int i = 0; i < 200; ++i) driven.roundTrip();  // warm
    resident.push_back(residentMb());
    for (int round = 0; round < rounds; ++round) {
      skipped += 2 * 60 * 1000;
      QProcess peer;
      peer.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--hostile-peer"), driven.pair.hostId});
      if (!peer.waitForStarted()) return bench.SkipWithError("the hostile peer did not start");
      while (peer.state() != QProcess::NotRunning) {
        const qint64 ns = driven.roundTrip();
        if (ns < 0) ++unanswered;
        else samples.push_back(double(ns) / 1000.0);
      }
      sent += peer.readAllStandardOutput().trimmed().toInt();
      TestSupport::pump(6000);  // the host's look at its links clears the dead ones
      resident.push_back(residentMb());
    }
  }
  if (samples.empty()) return bench.SkipWithError("no round trip");
  bench.counters["p50_us"] = percentile(samples, 0.50);
  bench.counters["p99_us"] = percentile(samples, 0.99);
  bench.counters["max_us"] = *std::max_element(samples.begin(), samples.end());
  bench.counters["round_trips"] = double(samples.size());
  bench.counters["unanswered"] = unanswered;
  bench.counters["hostile_sent"] = sent;
  bench.counters["links_left"] = double(driven.pair.host->serverConnections().size());
  for (size_t i = 0; i < resident.size(); ++i) bench.counters["rss_mb_" + std::to_string(i)] = resident[i];
  bench.counters["log_kb"] = double(QFile(logged.output.path()).size()) / 1024.0;
}
BENCHMARK(BM_RoundTripUnderHostilePeers)->Iterations(1)->Unit(benchmark::kMillisecond);

namespace {
double cpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The other device, as a process of its own: its sockets' buffers are not the host's memory.
QProcess* peerProcess(const QStringList& arguments) {
  auto* peer = new QProcess;
  peer->setProcessChannelMode(QProcess::ForwardedErrorChannel);
  peer->start(QCoreApplication::applicationFilePath(), arguments);
  return peer->waitForStarted() ? peer : (delete peer, nullptr);
}

// Runs the loop until the peer has finished, sampling the host's memory; the highest sample.
double runWhileSampling(QProcess& peer, const std::function<void()>& between = {}) {
  double peak = 0;
  while (peer.state() != QProcess::NotRunning) {
    if (between) between();
    else TestSupport::pump(50);
    peak = std::max(peak, residentMb());
  }
  return peak;
}

// Handshakes that are never finished, each written 64 KB at a time up to `bytes`.
int halfOpenPeer(const QString& hostId, int links, int bytes) {
  const QUrl url(QStringLiteral("ws://") + hostId);
  const QByteArray head = TestSupport::unfinishedHandshake(hostId, 0);
  std::vector<std::unique_ptr<QTcpSocket>> sockets;
  int closed = 0;
  for (int i = 0; i < links; ++i) {
    auto socket = std::make_unique<QTcpSocket>();
    QTcpSocket* s = socket.get();
    auto written = std::make_shared<qint64>(0);
    auto topUp = [s, written, bytes, head] {
      if (s->bytesToWrite() > 0 || *written >= bytes) return;
      const QByteArray chunk = *written == 0 ? head + QByteArray(64 * 1024, 'a') : QByteArray(64 * 1024, 'a');
      *written += chunk.size();
      s->write(chunk);
    };
    QObject::connect(s, &QTcpSocket::connected, s, topUp);
    QObject::connect(s, &QTcpSocket::bytesWritten, s, topUp);
    QObject::connect(s, &QTcpSocket::disconnected, s, [&closed] { ++closed; });
    s->connectToHost(QHostAddress(url.host()), quint16(url.port()));
    sockets.push_back(std::move(socket));
    if (i % 50 == 49) TestSupport::pump(20);
  }
  TestSupport::pump(3000);
  std::printf("%d\n", closed);
  return 0;
}

// A paired controller that asks for the host's document `requests` times and reads nothing,
// until it is killed.
int stalledPeer(const QString& hostId, int requests) {
  TestSupport::StalledReader reader(hostId, requests);
  TestSupport::pump(120000);
  return 0;
}

// Links with the code that come and go one after another, each once the host has asked who it is.
int churnPeer(const QString& hostId, int links) {
  for (int i = 0; i < links; ++i) {
    TestSupport::RawPeer peer;
    if (!peer.open(hostId)) continue;
    TestSupport::waitUntil([&peer] { return peer.received(QString::fromLatin1(RemoteActions::clientInfoRequest)) || peer.closed; });
  }
  std::printf("%d\n", links);
  return 0;
}
}  // namespace

static void BM_HalfOpenHandshakeFlood(benchmark::State& bench) {
  TestSupport::DrivenPair driven;
  if (!driven.pair.pair()) return bench.SkipWithError("the pair did not connect");
  for (auto _ : bench) {
    const double before = residentMb();
    std::unique_ptr<QProcess> peer(peerProcess({QStringLiteral("--half-open"), driven.pair.hostId, QStringLiteral("1000"),
                                                QString::number(790 * 1024)}));
    if (!peer) return bench.SkipWithError("the peer did not start");
    std::vector<double> samples;
    const double peak = runWhileSampling(*peer, [&] {
      const qint64 ns = driven.roundTrip();
      if (ns >= 0) samples.push_back(double(ns) / 1000.0);
    });
    TestSupport::waitUntil([&] { return driven.pair.host->unpairedLinks() == 0; });
    bench.counters["rss_before_mb"] = before;
    bench.counters["rss_peak_mb"] = peak;
    bench.counters["rss_after_mb"] = residentMb();
    bench.counters["links_closed_by_host"] = peer->readAllStandardOutput().trimmed().toDouble();
    if (!samples.empty()) bench.counters["round_trip_max_us"] = *std::max_element(samples.begin(), samples.end());
  }
}
BENCHMARK(BM_HalfOpenHandshakeFlood)->Iterations(1)->Unit(benchmark::kMillisecond);

static void BM_StalledReaderAsksForALargeDocument(benchmark::State& bench) {
  const QString document = QStringLiteral("{\"scripts\":[],\"padding\":\"%1\"}").arg(QString(8 * 1024 * 1024, QLatin1Char('p')));
  // Only the paired controller's requests reach the document: each one answered shows the pairing
  // held, and the memory is sampled there too, while the answers pile up.
  int answered = 0;
  double peak = 0;
  RemoteManagerService::Hooks hooks;
  hooks.hostDocument = [&document, &answered, &peak] {
    ++answered;
    peak = std::max(peak, residentMb());
    return std::optional<std::pair<QString, int>>({document, 0});
  };
  RemoteManagerService::setHooks(hooks);
  // The stalled peer is the host's paired controller.
  TestSupport::RemotePair pair;
  if (!pair.activate()) return bench.SkipWithError("the host did not start");
  for (auto _ : bench) {
    const double before = residentMb();
    QElapsedTimer timer;
    timer.start();
    std::unique_ptr<QProcess> peer(peerProcess({QStringLiteral("--stalled"), pair.hostId, QStringLiteral("30")}));
    if (!peer) return bench.SkipWithError("the peer did not start");
    // Until the host has dropped the link: a peer that reads nothing may not notice for a while.
    while (timer.elapsed() < 60000 && !(answered > 0 && pair.host->serverConnections().isEmpty())) {
      TestSupport::pump(50);
      peak = std::max(peak, residentMb());
    }
    bench.counters["closed_after_ms"] = double(timer.elapsed());
    bench.counters["documents_answered"] = answered;
    bench.counters["closed_by_host"] = answered > 0 && pair.host->serverConnections().isEmpty() ? 1 : 0;
    peer->kill();
    peer->waitForFinished();
    bench.counters["rss_before_mb"] = before;
    bench.counters["rss_peak_mb"] = peak;
    bench.counters["rss_after_mb"] = residentMb();
    bench.counters["links_left"] = double(pair.host->serverConnections().size());
  }
  RemoteManagerService::setHooks({});
}
BENCHMARK(BM_StalledReaderAsksForALargeDocument)->Iterations(1)->Unit(benchmark::kMillisecond);

static void BM_LinkChurnWithTheEditorOpen(benchmark::State& bench) {
  bench::App shell;
  TestSupport::DrivenPair driven;
  ServiceRegistry::instance().putUnowned<RemoteManagerService>(driven.pair.host.get());
  shell.navigator->replace(QStringLiteral("/editor"));
  bench::App::waitFor([] { return ServiceRegistry::instance().isRegistered<EditorController>(); });
  EditorController* editor = ServiceRegistry::instance().tryFind<EditorController>();
  if (!editor) return bench.SkipWithError("no editor");
  QCoro::waitFor(editor->loadDemoDocument());
  if (!driven.pair.pair()) return bench.SkipWithError("the pair did not connect");
  for (auto _ : bench) {
    std::vector<double> samples;
    const double cpu = cpuSeconds();
    std::unique_ptr<QProcess> peer(peerProcess({QStringLiteral("--churn"), driven.pair.hostId, QStringLiteral("1000")}));
    if (!peer) return bench.SkipWithError("the peer did not start");
    runWhileSampling(*peer, [&] {
      const qint64 ns = driven.roundTrip();
      if (ns >= 0) samples.push_back(double(ns) / 1000.0);
    });
    bench.counters["host_cpu_s"] = cpuSeconds() - cpu;
    bench.counters["links"] = peer->readAllStandardOutput().trimmed().toDouble();
    if (!samples.empty()) {
      bench.counters["round_trip_p50_us"] = percentile(samples, 0.5);
      bench.counters["round_trip_max_us"] = *std::max_element(samples.begin(), samples.end());
    }
  }
  ServiceRegistry::instance().clear();
}
BENCHMARK(BM_LinkChurnWithTheEditorOpen)->Iterations(1)->Unit(benchmark::kMillisecond);

namespace {
// For `seconds`, links that ping as fast as the host takes it and read nothing after the host's
// question: each says nothing of itself ("-"), or says it is `instance` and, with `pairs`, waits
// to be paired first; a link the host closes is opened again. Prints the links the host closed and
// the megabytes of pings that left this side.
int pingFloodPeer(const QString& hostId, const QString& instance, bool pairs, int seconds) {
  QElapsedTimer clock;
  clock.start();
  int closed = 0;
  qint64 sent = 0;
  const qint64 until = qint64(seconds) * 1000;
  while (clock.elapsed() < until) {
    TestSupport::FramePeer peer(hostId, instance == QLatin1String("-") ? std::nullopt : std::optional(instance));
    TestSupport::waitUntil([&] { return peer.disconnected || peer.received(RemoteActions::clientInfoRequest); });
    if (pairs) TestSupport::waitUntil([&] { return peer.disconnected || peer.received(RemoteActions::clientInfoAccepted); });
    peer.flood(qint64(1) << 40);
    TestSupport::waitUntil([&] { return peer.disconnected || clock.elapsed() >= until; }, int(until));
    if (peer.disconnected) ++closed;
    sent += peer.pingBytesSent;
  }
  std::printf("%d %.1f\n", closed, double(sent) / (1024.0 * 1024.0));
  return 0;
}
}  // namespace

// 20 s of pings from a link that has not said who it is (0), from one that repeats the paired
// controller's client information (1), and from the paired link itself, the controller having
// left (2): the host's resident memory at its peak above the start, and, where a controller is
// paired, how long its pause takes to reach the host, sent every 20 ms throughout.
static void BM_PingFlood(benchmark::State& bench) {
  LoggedPair logged;
  TestSupport::DrivenPair& driven = *logged.driven;
  if (!driven.pair.pair()) return bench.SkipWithError("the pair did not connect");
  const int mode = int(bench.range(0));
  if (mode == 2) {
    driven.pair.controller->disconnectClient();
    TestSupport::waitUntil([&] { return driven.pair.host->serverConnections().isEmpty(); });
  }
  const QString instance = mode == 0   ? QStringLiteral("-")
                           : mode == 1 ? driven.pair.controller->instanceId()
                                       : QStringLiteral("flooding-controller");
  for (auto _ : bench) {
    QuietConsole quiet;
    if (mode != 2)
      for (int i = 0; i < 200; ++i) driven.toHost();  // warm
    const double start = residentMb();
    resetPeakResident();
    std::unique_ptr<QProcess> peer(peerProcess({QStringLiteral("--ping-flood"), driven.pair.hostId, instance,
                                                QString::number(mode == 2 ? 1 : 0), QStringLiteral("20")}));
    if (!peer) return bench.SkipWithError("the peer did not start");
    std::vector<double> samples;
    int unanswered = 0;
    double peak = start;
    while (peer->state() != QProcess::NotRunning) {
      if (mode != 2) {
        const qint64 ns = driven.toHost();
        if (ns < 0) ++unanswered;
        else samples.push_back(double(ns) / 1e6);
      }
      TestSupport::pump(20);
      peak = std::max(peak, residentNowMb());
    }
    const QStringList told = QString::fromLatin1(peer->readAllStandardOutput()).simplified().split(QLatin1Char(' '));
    bench.counters["rss_start_mb"] = start;
    bench.counters["rss_peak_mb"] = std::max(peak, peakResidentMb());
    bench.counters["rss_peak_above_start_mb"] = std::max(peak, peakResidentMb()) - start;
    bench.counters["links_closed_by_host"] = told.value(0).toDouble();
    bench.counters["pings_sent_mb"] = told.value(1).toDouble();
    bench.counters["paired_left"] = driven.pair.host->hasAcceptedConnections() ? 1 : 0;
    if (!samples.empty()) {
      bench.counters["pause_to_host_p50_ms"] = percentile(samples, 0.5);
      bench.counters["pause_to_host_p99_ms"] = percentile(samples, 0.99);
      bench.counters["pause_to_host_max_ms"] = *std::max_element(samples.begin(), samples.end());
      bench.counters["pauses"] = double(samples.size());
      bench.counters["pauses_lost"] = unanswered;
    }
  }
}
BENCHMARK(BM_PingFlood)->Arg(0)->Arg(1)->Arg(2)->Iterations(1)->Unit(benchmark::kMillisecond);

// "--hostile-peer HOST_ID", "--half-open HOST_ID LINKS BYTES", "--stalled HOST_ID REQUESTS",
// "--churn HOST_ID LINKS", "--ping-flood HOST_ID INSTANCE PAIRS SECONDS": the other device, which sends
// its load and prints what became of it.
int main(int argc, char** argv) {
  const std::string_view role = argc >= 3 ? argv[1] : "";
  if (role == "--hostile-peer" || role == "--half-open" || role == "--stalled" || role == "--churn" || role == "--ping-flood") {
    QCoreApplication app(argc, argv);
    const QString hostId = QString::fromLocal8Bit(argv[2]);
    if (role == "--half-open" && argc == 5) return halfOpenPeer(hostId, std::atoi(argv[3]), std::atoi(argv[4]));
    if (role == "--stalled" && argc == 4) return stalledPeer(hostId, std::atoi(argv[3]));
    if (role == "--churn" && argc == 4) return churnPeer(hostId, std::atoi(argv[3]));
    if (role == "--ping-flood" && argc == 6)
      return pingFloodPeer(hostId, QString::fromLocal8Bit(argv[3]), std::atoi(argv[4]) != 0, std::atoi(argv[5]));
    TestSupport::HostileLoad load(hostId);
    std::printf("%d\n", load.run(framesPerRound, [] {}).total());
    return 0;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
