// Trimming a long log at start: the time, and the memory the trim itself takes at its peak, for a
// log of 200 MB (what weeks of a chatty run leave when nothing trimmed it).
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include "bench_measure.h"
#include "globals/controllers/app_logger.h"

namespace {
void BM_TrimLongLog(benchmark::State& state) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral(".kestrivane.log"));
  const QByteArray line = "[D] 2026-01-01T00:00:00.000 - [CONTROL-CHECK] a line of the kind a long run writes\n";
  const qint64 bytes = state.range(0) << 20;
  double peak = 0, before = 0;
  for (auto _ : state) {
    state.PauseTiming();
    {
      QFile out(path);
      out.open(QIODevice::WriteOnly);
      QByteArray block;
      while (block.size() < (1 << 20)) block += line;
      for (qint64 written = 0; written < bytes; written += block.size()) out.write(block);
    }
    before = residentMb();
    resetPeakResident();
    state.ResumeTiming();
    LoggerOutput output(path);
    output.initialize();
    output.close();
    state.PauseTiming();
    peak = std::max(peak, peakResidentMb() - before);
    state.ResumeTiming();
  }
  state.counters["log_mb"] = double(bytes >> 20);
  state.counters["trim_peak_mb"] = peak;
}
}  // namespace

BENCHMARK(BM_TrimLongLog)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(2);

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
