// The paired controller's round trip (a key sent, the host's tick values back) while another
// process, standing for a device on the network, sends the host 10,000 hostile frames and a flood
// of connections, three rounds over; and the host's resident memory before and after each round.
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <string_view>
#include <unistd.h>
#include <vector>
#include "bench_main.h"
#include "bench_memory.h"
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

constexpr int rounds = 3;
constexpr int framesPerRound = 10000;
}  // namespace

static void BM_RoundTripUnderHostilePeers(benchmark::State& bench) {
  QTemporaryDir folder;
  LoggerOutput output(folder.filePath(QStringLiteral("kestrivane.log")));
  output.initialize();
  AppLogger logger(LoggerFilter{}, LoggerPrinter{}, &output);
  TestSupport::DrivenPair driven(TestSupport::quickRemoteTimings(), &logger);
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
  bench.counters["log_kb"] = double(QFile(output.path()).size()) / 1024.0;
}
BENCHMARK(BM_RoundTripUnderHostilePeers)->Iterations(1)->Unit(benchmark::kMillisecond);

// "--hostile-peer HOST_ID": the other device, which sends its load and prints how much it sent.
int main(int argc, char** argv) {
  if (argc == 3 && std::string_view(argv[1]) == "--hostile-peer") {
    QCoreApplication app(argc, argv);
    TestSupport::HostileLoad load(QString::fromLocal8Bit(argv[2]));
    std::printf("%d\n", load.run(framesPerRound, [] {}).total());
    return 0;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
