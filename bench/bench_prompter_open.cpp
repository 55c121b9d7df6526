// Opening the prompter as the editor does, through the application's own "/prompter" route in a
// 1920 x 1080 window: the document's JSON is decoded, the active script laid out, the screen built
// and painted. Two times per run: to the first painted frame (the loading view, shown while the
// controller waits its fixed start delay), and to the first frame of text with that delay taken out.
#include <benchmark/benchmark.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextLine>
#include <QTextOption>
#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>
#include "bench_app_shell.h"
#include "bench_measure.h"
#include "bench_scripts.h"
#include "globals/models/universal_script.h"
#include "globals/models/voice_scroll.h"
#include "modules/prompter/prompter_controller.h"
#include "modules/prompter/prompter_page.h"
#include "modules/prompter/script_layout_result.h"
#include "modules/prompter/widgets/prompter_view.h"

namespace {

// Notes the first paint of anything on the prompter's page, and the first of its text.
class PaintWatch : public QObject {
 public:
  QElapsedTimer clock;
  qint64 firstFrame = -1;
  qint64 firstText = -1;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Paint || !watched->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    for (QWidget* w = widget; w; w = w->parentWidget()) {
      if (!qobject_cast<PrompterPage*>(w)) continue;
      if (firstFrame < 0) firstFrame = clock.nsecsElapsed();
      if (firstText < 0 && qobject_cast<PrompterView*>(widget)) firstText = clock.nsecsElapsed();
      break;
    }
    return false;
  }
};

using bench::App;

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The floor of the line of 1 MB: Qt's own shaping of it, in the prompter's font, broken into lines
// at the prompter's width (anywhere: it has no break opportunity).
double shapeLine(const QString& text, const QFont& font, double width) {
  QTextLayout layout(text, font);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAnywhere);
  layout.setTextOption(option);
  layout.setCacheEnabled(true);
  QElapsedTimer clock;
  clock.start();
  layout.beginLayout();
  double height = 0;
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(width);
    line.setPosition(QPointF(0, height));
    height += line.height();
  }
  layout.endLayout();
  benchmark::DoNotOptimize(height);
  return msSince(clock);
}

// arg 0: the 20,000-word script; arg 1: the line of 1 MB without a blank.
void BM_OpenToFirstFrame(benchmark::State& state) {
  auto doc = state.range(0) == 0 ? bench::generatedDocument() : bench::unbrokenLineDocument();
  doc->activeScriptIndex = 0;
  // The editor hands over its cursor (-1: not synchronised, as the start button does).
  const QVariantMap args = PrompterController::routeArguments(-1, FullScreenMode::no, false,
                                                              QString::fromUtf8(doc->toText()), VoiceScroll().toJsonText());
  const bool unbroken = state.range(0) == 1;
  const QString line = unbroken ? doc->scripts[0]->document()->findBlockByNumber(1).text() : QString();
  std::vector<double> firstFrames, texts, floors;
  for (auto _ : state) {
    PaintWatch watch;
    qApp->installEventFilter(&watch);
    watch.clock.start();
    bench::shell()->navigator->push(QString::fromLatin1(PrompterController::routeName), args);
    App::waitFor([&] { return watch.firstText >= 0; });
    qApp->removeEventFilter(&watch);
    const double text = double(watch.firstText) / 1e6 - PrompterController::startDelayMs;
    state.SetIterationTime(text / 1e3);
    firstFrames.push_back(double(watch.firstFrame) / 1e6);
    texts.push_back(text);
    std::optional<QFont> font;
    double width = 0;
    if (auto* controller = ServiceRegistry::instance().tryFind<PrompterController>(); controller && controller->layout()) {
      font = controller->layout()->textStyle->font();
      width = controller->layout()->scrollableWidth;
    }
    bench::shell()->navigator->back();
    App::waitFor([] { return !ServiceRegistry::instance().tryFind<PrompterController>(); });
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (unbroken && font) floors.push_back(shapeLine(line, *font, width));
  }
  // Medians: the machine may be busy with other work now and then.
  state.counters["firstFrameMs"] = median(firstFrames);
  state.counters["textFrameLessDelayMs"] = median(texts);
  state.counters["startDelayMs"] = PrompterController::startDelayMs;
  if (!floors.empty()) {
    const double now = median(texts), floor = median(floors);
    state.counters["floorShapeMs"] = floor;
    state.counters["ratio"] = now / floor;
    std::printf("opening the prompter on the line of 1 MB to its first frame of text, median of %zu: now %.1f ms, "
                "floor (Qt's shaping of the line at the prompter's width) %.1f ms, ratio %.2f\n",
                texts.size(), now, floor, now / floor);
  }
}
BENCHMARK(BM_OpenToFirstFrame)->Arg(0)->Arg(1)->UseManualTime()->Iterations(8)->Unit(benchmark::kMillisecond);

}  // namespace

KESTRIVANE_SHELL_BENCHMARK_MAIN()
