// Opening the prompter as the editor does, through the application's own "/prompter" route in a
// 1920 x 1080 window: the document's JSON is decoded, the active script laid out, the screen built
// and painted. Two times per run: to the first painted frame (the loading view, shown while the
// controller waits its fixed start delay), and to the first frame of text with that delay taken out.
#include <benchmark/benchmark.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <vector>
#include "bench_scripts.h"
#include "core/fake_prompts.h"
#include "core/navigator.h"
#include "core/service_registry.h"
#include "core/utils/theme_applier.h"
#include "core/values/app_themes.h"
#include "core/window_manager.h"
#include "globals/controllers/app_profile.h"
#include "globals/controllers/global_controller.h"
#include "globals/models/voice_scroll.h"
#include "modules/prompter/prompter_controller.h"
#include "modules/prompter/prompter_page.h"
#include "modules/prompter/widgets/prompter_view.h"
#include "routes/app_pages.h"
#include "translations/app_translations.h"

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

struct App {
  FakePrompts prompts;
  QWidget window;
  QStackedWidget* stack = new QStackedWidget;
  std::unique_ptr<Navigator> navigator;

  App() {
    ThemeApplier::apply(AppThemes::getThemeData());
    AppTranslations::setCurrentLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    GlobalController::setAppProfile(std::make_unique<AppProfile>());
    Prompts::setInstance(&prompts);
    ServiceRegistry::instance().put(std::make_unique<GlobalController>());
    auto* fill = new QVBoxLayout(&window);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(stack);
    window.resize(1920, 1080);
    WindowManager::instance().attach(&window);
    navigator = std::make_unique<Navigator>(stack);
    Navigator::setInstance(navigator.get());
    navigator->setRoutes(AppPages::pages());
    navigator->replace(QStringLiteral("/settings"));
    window.show();
  }
  ~App() {
    Navigator::setInstance(nullptr);
    navigator.reset();
    WindowManager::instance().attach(nullptr);
    ServiceRegistry::instance().clear();
    Prompts::setInstance(nullptr);
  }

  static void waitFor(const std::function<bool()>& done) {
    QElapsedTimer limit;
    limit.start();
    while (!done() && limit.elapsed() < 30000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
};

App* app = nullptr;

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// arg 0: the 20,000-word script; arg 1: the line of 1 MB without a blank.
void BM_OpenToFirstFrame(benchmark::State& state) {
  auto doc = state.range(0) == 0 ? bench::generatedDocument() : bench::unbrokenLineDocument();
  doc->activeScriptIndex = 0;
  // The editor hands over its cursor (-1: not synchronised, as the start button does).
  const QVariantMap args = PrompterController::routeArguments(-1, FullScreenMode::no, false,
                                                              QString::fromUtf8(doc->toText()), VoiceScroll().toJsonText());
  std::vector<double> firstFrames, texts;
  for (auto _ : state) {
    PaintWatch watch;
    qApp->installEventFilter(&watch);
    watch.clock.start();
    app->navigator->push(QString::fromLatin1(PrompterController::routeName), args);
    App::waitFor([&] { return watch.firstText >= 0; });
    qApp->removeEventFilter(&watch);
    const double text = double(watch.firstText) / 1e6 - PrompterController::startDelayMs;
    state.SetIterationTime(text / 1e3);
    firstFrames.push_back(double(watch.firstFrame) / 1e6);
    texts.push_back(text);
    app->navigator->back();
    App::waitFor([] { return !ServiceRegistry::instance().tryFind<PrompterController>(); });
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // Medians: the machine may be busy with other work now and then.
  state.counters["firstFrameMs"] = median(firstFrames);
  state.counters["textFrameLessDelayMs"] = median(texts);
  state.counters["startDelayMs"] = PrompterController::startDelayMs;
}
BENCHMARK(BM_OpenToFirstFrame)->Arg(0)->Arg(1)->UseManualTime()->Iterations(8)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  {
    App shell;
    app = &shell;
    benchmark::RunSpecifiedBenchmarks();
    app = nullptr;
  }
  benchmark::Shutdown();
  return 0;
}
