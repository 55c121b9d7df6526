// Laying a long script out for the prompter, against bare QTextLayout on the same lines.
#include "bench_main.h"
#include "bench_scripts.h"
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <QGuiApplication>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextLine>
#include <QTextOption>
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

void BM_RawTextLayout(benchmark::State& state) {
  auto doc = generatedDocument();
  const PrompterTextStyle style = PrompterTextStyle::fromProperties(*doc->scripts[0]->properties);
  std::vector<QString> texts;
  for (QTextBlock b = doc->scripts[0]->document()->begin(); b.isValid(); b = b.next()) texts.push_back(b.text());
  for (auto _ : state) {
    std::vector<std::unique_ptr<QTextLayout>> layouts;
    layouts.reserve(texts.size());
    double height = 0;
    for (const QString& text : texts) {
      auto layout = std::make_unique<QTextLayout>(text, style.font());
      QTextOption option;
      option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
      layout->setTextOption(option);
      layout->setCacheEnabled(true);
      layout->beginLayout();
      for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        line.setLineWidth(view.width());
        line.setPosition(QPointF(0, height));
        height += line.height();
      }
      layout->endLayout();
      layouts.push_back(std::move(layout));
    }
    benchmark::DoNotOptimize(height);
  }
  state.counters["lines"] = double(texts.size());
  reportPeakMemory(state);
}
BENCHMARK(BM_RawTextLayout)->Unit(benchmark::kMillisecond);
}  // namespace

KESTRIVANE_BENCHMARK_MAIN()
