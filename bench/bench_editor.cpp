// The script editor on the 20,000-word script: opening it into its tab (the rich-text content made
// from the stored operations, the view built, shown and painted), and one character typed at its end
// with the unsaved mark brought up to date and the change painted. Medians are printed as counters.
#include <benchmark/benchmark.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextEdit>
#include <algorithm>
#include <vector>
#include "bench_scripts.h"
#include "core/fake_prompts.h"
#include "core/utils/fake_file_picker.h"
#include "core/utils/theme_applier.h"
#include "core/values/app_themes.h"
#include "globals/controllers/app_profile.h"
#include "globals/controllers/global_controller.h"
#include "globals/models/universal_document.h"
#include "globals/models/universal_script.h"
#include "modules/editor/editor_controller.h"
#include "modules/editor/editor_page.h"
#include "modules/editor/widgets/editor_document.h"
#include "translations/app_translations.h"

namespace {
double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void settle() {
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
}

void BM_EditorOpenScript(benchmark::State& state) {
  GlobalController global;
  EditorController controller(&global);
  std::vector<double> times;
  for (auto _ : state) {
    state.PauseTiming();
    // A script as a file read gives it: its operations only, no rich-text content yet.
    auto document = bench::generatedDocument();
    document->activeScriptIndex = 0;
    state.ResumeTiming();
    QElapsedTimer clock;
    clock.start();
    {
      EditorDocument view(0, &controller, document->scripts[0]);
      view.resize(1280, 720);
      view.show();
      settle();
      view.repaint();
      benchmark::DoNotOptimize(view.textEdit()->document()->blockCount());
      times.push_back(double(clock.nsecsElapsed()) / 1e6);
      state.PauseTiming();
    }
    document.reset();
    settle();
    state.ResumeTiming();
  }
  state.counters["medianMs"] = median(times);
}
BENCHMARK(BM_EditorOpenScript)->Iterations(15)->Unit(benchmark::kMillisecond);

void BM_EditorKeystrokeAtEnd(benchmark::State& state) {
  FakePrompts prompts;
  Prompts::setInstance(&prompts);
  FakeFilePicker picker;
  FilePicker::setInstance(&picker);
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("news.kvnd"));
  {
    auto document = bench::generatedDocument();
    document->activeScriptIndex = 0;
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(document->toText());
  }
  GlobalController global;
  EditorController controller(&global);
  controller.onInit();
  EditorPage page(&controller);
  page.resize(1280, 720);
  page.show();
  picker.answer(path);
  QCoro::waitFor(controller.openDocument());
  settle();
  QTextEdit* edit = page.textEdit();
  edit->setFocus();
  edit->moveCursor(QTextCursor::End);
  edit->ensureCursorVisible();
  settle();
  std::vector<double> times;
  for (auto _ : state) {
    QElapsedTimer clock;
    clock.start();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QApplication::sendEvent(edit, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QApplication::sendEvent(edit, &release);
    settle();
    times.push_back(double(clock.nsecsElapsed()) / 1e6);
  }
  if (!page.dirtyIndicatorShown()) state.SkipWithError("the unsaved mark did not show");
  state.counters["medianMs"] = median(times);
  controller.onClose();
  FilePicker::setInstance(nullptr);
  Prompts::setInstance(nullptr);
}
BENCHMARK(BM_EditorKeystrokeAtEnd)->Iterations(200)->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  ThemeApplier::apply(AppThemes::getThemeData());
  AppTranslations::setCurrentLocale(QLocale(QLocale::English, QLocale::UnitedStates));
  GlobalController::setAppProfile(std::make_unique<AppProfile>());
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
