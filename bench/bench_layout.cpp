// Laying a long script out for the prompter, against bare QTextLayout on the same lines.
#include "bench_main.h"
#include "bench_scripts.h"
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <time.h>
#include <QGuiApplication>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextLine>
#include <QTextOption>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>
#include "globals/models/properties.h"
#include "globals/models/universal_document.h"
#include "globals/models/universal_script.h"
#include "modules/prompter/models/prompter_text_style.h"
#include "modules/prompter/script_layout.h"

namespace {
using bench::generatedDocument;
const QSizeF view(1920, 1080);

void reportPeakMemory(benchmark::State& state) {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peakRssMiB"] = double(usage.ru_maxrss) / 1024.0;
}

void BM_SetupScript(benchmark::State& state) {
  auto doc = generatedDocument();
  ScriptLayoutInput in;
  in.document = doc.get();
  in.localViewSize = view;
  size_t lines = 0;
  for (auto _ : state) {
    ScriptLayoutResult r = ScriptLayout::setupScript(in);
    lines = r.lines.size();
    benchmark::DoNotOptimize(r.allLinesHeight);
  }
  state.counters["lines"] = double(lines);
  reportPeakMemory(state);
}
BENCHMARK(BM_SetupScript)->Unit(benchmark::kMillisecond);

// What a host does: the layout and the result map it sends to its controller.
void BM_SetupScriptWithResultMap(benchmark::State& state) {
  auto doc = generatedDocument();
  ScriptLayoutInput in;
  in.document = doc.get();
  in.localViewSize = view;
  in.isHost = true;
  for (auto _ : state) {
    ScriptLayoutResult r = ScriptLayout::setupScript(in);
    Json map = ScriptLayout::resultMap(r);
    benchmark::DoNotOptimize(map.size());
  }
  reportPeakMemory(state);
}
BENCHMARK(BM_SetupScriptWithResultMap)->Unit(benchmark::kMillisecond);

// The hostile line: 1 MB without a break opportunity.
void BM_SetupScriptUnbrokenLine(benchmark::State& state) {
  auto doc = bench::unbrokenLineDocument();
  ScriptLayoutInput in;
  in.document = doc.get();
  in.localViewSize = view;
  size_t subLines = 0;
  for (auto _ : state) {
    ScriptLayoutResult r = ScriptLayout::setupScript(in);
    subLines = r.lines[size_t(r.fillerLineCount) + 1].offsetRanges.size();
    benchmark::DoNotOptimize(r.allLinesHeight);
  }
  state.counters["subLines"] = double(subLines);
  reportPeakMemory(state);
}
BENCHMARK(BM_SetupScriptUnbrokenLine)->Unit(benchmark::kMillisecond);

// The floor: bare QTextLayout of the same lines, in the same font, at the same width, the texts
// already taken out of the document.
std::vector<std::unique_ptr<QTextLayout>> rawTextLayout(const std::vector<QString>& texts, const QFont& font,
                                                        double width) {
  std::vector<std::unique_ptr<QTextLayout>> layouts;
  layouts.reserve(texts.size());
  double height = 0;
  for (const QString& text : texts) {
    auto layout = std::make_unique<QTextLayout>(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    layout->beginLayout();
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
      line.setLineWidth(width);
      line.setPosition(QPointF(0, height));
      height += line.height();
    }
    layout->endLayout();
    layouts.push_back(std::move(layout));
  }
  benchmark::DoNotOptimize(height);
  return layouts;
}

std::vector<QString> blockTexts(const UniversalDocument& doc) {
  std::vector<QString> texts;
  for (QTextBlock b = doc.scripts[0]->document()->begin(); b.isValid(); b = b.next()) texts.push_back(b.text());
  return texts;
}

void BM_RawTextLayout(benchmark::State& state) {
  auto doc = generatedDocument();
  const PrompterTextStyle style = PrompterTextStyle::fromProperties(*doc->scripts[0]->properties);
  const std::vector<QString> texts = blockTexts(*doc);
  for (auto _ : state) benchmark::DoNotOptimize(rawTextLayout(texts, style.font(), view.width()).size());
  state.counters["lines"] = double(texts.size());
  reportPeakMemory(state);
}
BENCHMARK(BM_RawTextLayout)->Unit(benchmark::kMillisecond);

// The thread's own CPU time: on a machine shared with other work it counts this work alone, and
// for work on one thread it is what the wall clock shows on a quiet machine.
double threadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The figure: the layout ("now") against its floor in one run, alternating, medians of each; what
// each made is freed after its clock stops.
void BM_LayoutAgainstFloor(benchmark::State& state) {
  auto doc = generatedDocument();
  ScriptLayoutInput in;
  in.document = doc.get();
  in.localViewSize = view;
  const PrompterTextStyle style = PrompterTextStyle::fromProperties(*doc->scripts[0]->properties);
  const std::vector<QString> texts = blockTexts(*doc);
  const double width = ScriptLayout::setupScript(in).scrollableWidth;
  std::vector<double> now, floor;
  for (auto _ : state) {
    // Each starts on a heap the other has just given back.
    {
      const double start = threadCpuMs();
      const ScriptLayoutResult r = ScriptLayout::setupScript(in);
      now.push_back(threadCpuMs() - start);
      benchmark::DoNotOptimize(r.allLinesHeight);
    }
    {
      const double start = threadCpuMs();
      const auto layouts = rawTextLayout(texts, style.font(), width);
      floor.push_back(threadCpuMs() - start);
      benchmark::DoNotOptimize(layouts.size());
    }
    state.SetIterationTime(now.back() / 1e3);
  }
  const double n = median(now), f = median(floor);
  state.counters["now_ms"] = n;
  state.counters["floor_ms"] = f;
  state.counters["ratio"] = n / f;
  std::printf("ScriptLayout of the %d-word script at %.0f x %.0f, thread CPU time, median of %zu: now %.1f ms, floor (bare QTextLayout "
              "of the same lines at the same width, %.0f px) %.1f ms, ratio %.2f\n",
              bench::wordCount, view.width(), view.height(), now.size(), n, width, f, n / f);
}
BENCHMARK(BM_LayoutAgainstFloor)->Iterations(21)->UseManualTime()->Unit(benchmark::kMillisecond);
}  // namespace

KESTRIVANE_BENCHMARK_MAIN()
