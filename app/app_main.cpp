#include "app_main.h"

#include <QMainWindow>
#include <QSessionManager>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <cstdio>
#include "core/app_application.h"
#include "core/app_context.h"
#include "core/async.h"
#include "core/navigator.h"
#include "core/service_registry.h"
#include "core/window_manager.h"
#include "globals/controllers/app_logger.h"
#include "globals/controllers/app_profile.h"
#include "globals/controllers/global_controller.h"
#include "routes/app_pages.h"
#include "routes/remote_hooks.h"
#include "globals/widgets/app_drawer.h"
#include "globals/widgets/app_scaffold.h"
#include "globals/widgets/remote_indicator.h"
#include "modules/editor/editor_controller.h"
#include "core/utils/app_fonts.h"
#include "core/utils/theme_applier.h"
#include "core/values/app_themes.h"
#include "translations/app_translations.h"

App::App(QWidget* parent) : QWidget(parent), _stack(new QStackedWidget(this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(_stack);
}

void unhandledAsyncError(const QString& error, const QString& stackTrace) {
  AppLogger* logger = GlobalController::appLogger();
  const QString text = QStringLiteral("UNHANDLED-ASYNC-ERROR: ") + error +
                       QStringLiteral("\nUNHANDLED-ASYNC-STACKTRACE: ") + stackTrace;
  if (logger) logger->e(text);
  else std::fprintf(stderr, "%s\n", text.toUtf8().constData());
}

void unhandledError(const QString& details, const QString& stackTrace) {
  AppLogger* logger = GlobalController::appLogger();
  if (logger) logger->e(QStringLiteral("UNHANDLED-ERROR: ") + details);
  std::fprintf(stderr, "%s\n%s\n", details.toUtf8().constData(), stackTrace.toUtf8().constData());
}

namespace {
// Hooks between screens that know nothing of each other; each finds its partner when it runs.
void wireScreens() {
  RemoteHooks::install();
  AppScaffold::setRemoteIndicatorFactory([](int, QWidget* parent) -> QWidget* { return new RemoteIndicator(nullptr, parent); });
  AppDrawer::setLeaveGuard([](const QString& fromRoute) -> QCoro::Task<bool> {
    if (fromRoute == QLatin1String("/editor"))
      if (auto* editor = ServiceRegistry::instance().tryFind<EditorController>()) co_return co_await editor->confirmLeave();
    co_return true;
  });
  // Unsaved work is asked about however the window closes.
  WindowManager::instance().setCloseGuard([]() -> QCoro::Task<bool> {
    if (auto* editor = ServiceRegistry::instance().tryFind<EditorController>()) co_return co_await editor->confirmLeave();
    co_return true;
  });
  QObject::connect(qApp, &QGuiApplication::commitDataRequest, qApp, [](QSessionManager& manager) {
    auto* editor = ServiceRegistry::instance().tryFind<EditorController>();
    if (!editor || !editor->activeDocumentDirty()) return;
    // The session waits for the answer; a "no" keeps the session (and the work) alive.
    if (manager.allowsInteraction()) {
      const bool mayQuit = QCoro::waitFor(editor->confirmLeave());
      manager.release();
      if (!mayQuit) manager.cancel();
    }
  });
  AppDrawer::setEasterHandler([] {
    if (auto* editor = ServiceRegistry::instance().tryFind<EditorController>()) spawn(editor->launchEaster());
  });
}

QCoro::Task<> startUp(QPointer<QWidget> window, QStringList arguments) {
  co_await GlobalController::staticInitialize(arguments);
  auto* controller = ServiceRegistry::instance().put(std::make_unique<GlobalController>());
  AppFonts::registerAll();
  GlobalController::setThemeApplier([](const QString& themeName, bool dark) {
    ThemeApplier::apply(AppThemes::getThemeData(appThemeNameFromString(themeName).value_or(AppThemeName::blue),
                                                dark ? Brightness::dark : Brightness::light));
  });
  // The root view starts in the default theme and English; start-up applies the stored ones.
  ThemeApplier::apply(AppThemes::getThemeData());
  AppTranslations::setCurrentLocale(QLocale(QLocale::English, QLocale::UnitedStates));

  WindowManager::instance().attach(window);

  auto* root = new App;
  if (auto* mainWindow = qobject_cast<QMainWindow*>(window.data())) mainWindow->setCentralWidget(root);
  auto* navigator = new Navigator(root->stack(), root);
  Navigator::setInstance(navigator);
  QObject::connect(navigator, &Navigator::routeChanged, controller,
                   [controller](const QString& name) { controller->currentRoute = name; });
  navigator->setRoutes(AppPages::pages());
  wireScreens();
  navigator->replace(QStringLiteral("/"));

  WindowManager& wm = WindowManager::instance();
  wm.setMinimumSize(QSize(208, 0));
  wm.setSize(QSize(960, 720));
  wm.center();
  wm.setTitle(GlobalController::appProfile().appTitle);
  wm.show();
}
}  // namespace

int appMain(AppApplication& application, QWidget* window, const QStringList& arguments) {
  setAsyncErrorHandler(&unhandledAsyncError);
  setUnhandledErrorHandler(&unhandledError);
  bool failed = false;
  auto start = [&]() -> QCoro::Task<> {
    try {
      co_await startUp(window, arguments);
    } catch (...) {
      // Nothing of the static start is retried: the root view does not run.
      failed = true;
      unhandledAsyncError(currentExceptionText(), currentStackTrace());
      QCoreApplication::exit(1);
    }
  };
  spawn(start());
  if (failed) return 1;
  return application.exec();
}
