/*
 * App's constructor sets the theme, locale, profile, prompts and controller before any page
 * exists, lays the stack into the window, and gives the navigator its routes before opening
 * /settings. The destructor clears each global registration whose object it is about to free, so
 * no global points at a destroyed navigator, window or prompts. KESTRIVANE_SHELL_BENCHMARK_MAIN
 * builds one App on the stack and publishes it through shell() only while the benchmarks run.
 * Benchmarks reach the shell through bench::shell().
 */
#pragma once
// The application shell the prompter benchmarks open their route in: themes, translations, the
// global controller, a 1920 x 1080 window with the navigator's stacked pages, the settings page
// below, and scripted prompts.
#include <QApplication>
#include <benchmark/benchmark.h>
#include <QElapsedTimer>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <functional>
#include <memory>
#include "bench_measure.h"
#include "core/fake_prompts.h"
#include "core/navigator.h"
#include "core/service_registry.h"
#include "core/utils/theme_applier.h"
#include "core/values/app_themes.h"
#include "core/window_manager.h"
#include "globals/controllers/app_profile.h"
#include "globals/controllers/global_controller.h"
#include "routes/app_pages.h"
#include "translations/app_translations.h"

namespace bench {
struct App {
  FakePrompts prompts;
  QWidget window;
  // Made without a parent; the layout in the constructor reparents it to window, which then
  // deletes it.
  QStackedWidget* stack = new QStackedWidget;
  std::unique_ptr<Navigator> navigator;

  // The order matters: globals and the profile are set before the navigator builds any page, and
  // the window is attached to the WindowManager before pages are made.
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
    // Called only after setRoutes has given the navigator its pages.
    navigator->replace(QStringLiteral("/settings"));
    window.show();
  }
  // Runs before the members are destroyed, so the navigator's global instance is cleared before
  // the navigator goes, and the window is detached while it still exists.
  ~App() {
    Navigator::setInstance(nullptr);
    navigator.reset();
    WindowManager::instance().attach(nullptr);
    ServiceRegistry::instance().clear();
    Prompts::setInstance(nullptr);
  }

  // Forwards to the global waitFor from bench_measure.h, so benchmarks can call it through App.
  static void waitFor(const std::function<bool()>& done) { ::waitFor(done); }
};

// The one shell of the program, made by KESTRIVANE_SHELL_BENCHMARK_MAIN around the benchmarks.
inline App*& shell() {
  // Null outside RunSpecifiedBenchmarks; a benchmark run any other way must not use it.
  static App* current = nullptr;
  return current;
}
}  // namespace bench

// The offscreen platform is used unless QT_QPA_PLATFORM is set to a non-empty value. The shell
// lives in its own block, so it is destroyed and shell() reset before benchmark::Shutdown and
// before the QApplication it needs goes away.
#define KESTRIVANE_SHELL_BENCHMARK_MAIN()                                                     \
  int main(int argc, char** argv) {                                                           \
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen"); \
    QApplication application(argc, argv);                                                     \
    benchmark::Initialize(&argc, argv);                                                       \
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;                         \
    {                                                                                         \
      bench::App shell;                                                                       \
      bench::shell() = &shell;                                                                \
      benchmark::RunSpecifiedBenchmarks();                                                    \
      bench::shell() = nullptr;                                                               \
    }                                                                                         \
    benchmark::Shutdown();                                                                    \
    return 0;                                                                                 \
  }
