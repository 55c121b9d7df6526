// One prompter frame: push the position to the view, refresh the time estimate, move one step.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include "modules/prompter/models/script_state.h"
#include "modules/prompter/scroll_engine.h"

namespace {
std::atomic<long> allocations{0};
}

void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

static void BM_Tick(benchmark::State& bench) {
  qint64 now = 0;
  // 60 frames per second, so the estimate is measured during the first second and then kept.
  ScrollEngine engine([&now] { return now += 16; });
  engine.setAllLinesHeight(1e15);
  engine.setRemoteViewHeight(1080);
  engine.setShowsRemainingTime(true);
  ScriptState state(false, 18);
  double shown = 0;
  const auto jump = [&shown](double pos) { shown = pos; };
  const long before = allocations.load();
  for (auto _ : bench) {
    engine.jumpToPosition(state, state.pos, true, jump);
    engine.tick(state, 1080, true, true);
    benchmark::DoNotOptimize(shown);
  }
  bench.counters["allocs/frame"] =
      benchmark::Counter(static_cast<double>(allocations.load() - before), benchmark::Counter::kAvgIterations);
  benchmark::DoNotOptimize(engine.timeProgress());
}
BENCHMARK(BM_Tick);

BENCHMARK_MAIN();
