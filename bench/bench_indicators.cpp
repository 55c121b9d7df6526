// Painting the prompter's progress, speed and direction indicators, as every scrolled frame does:
// the bar and two cards, their texts ringed, laid down at the indicators' opacity. arg: dark theme.
#include <benchmark/benchmark.h>
#include <QApplication>
#include <QImage>
#include "core/utils/theme_applier.h"
#include "core/values/app_themes.h"
#include "modules/prompter/fake_prompter_page_model.h"
#include "modules/prompter/widgets/prompter_indicators.h"
#include "bench_main.h"

namespace {
void BM_PaintIndicators(benchmark::State& state) {
  ThemeApplier::apply(AppThemes::getThemeData(AppThemeName::blue, state.range(0) ? Brightness::dark : Brightness::light));
  FakePrompterPageModel model;
  model.layOut(20, 100);
  PrompterIndicators indicators(&model);
  indicators.refresh(1920);
  QImage target(indicators.size(), QImage::Format_ARGB32_Premultiplied);
  int frame = 0;
  for (auto _ : state) {
    // A new percentage each frame, as the scroll moves on.
    model.percentage = (frame++ % 1000) / 1000.0;
    indicators.refresh(1920);
    target.fill(Qt::black);
    indicators.render(&target);
    benchmark::DoNotOptimize(target.constBits());
  }
  state.counters["width"] = indicators.width();
}
BENCHMARK(BM_PaintIndicators)->ArgName("dark")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
}  // namespace

KESTRIVANE_BENCHMARK_MAIN_WITH(QApplication)
