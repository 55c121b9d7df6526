#include "app_main.h"

#include <QMainWindow>
#include <QSessionManager>
#include <QApplication>
#include <QEvent>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdio>
#include "core/app_application.h"
#include "core/app_context.h"
#include "core/async.h"
#include "core/navigator.h"
#include "core/screen_scale.h"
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
  // Everything below the root view is inside the screen-scaling layer.
  ScreenScale::instance().follow(this);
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
QtMessageHandler& previousMessageHandler() {
  static QtMessageHandler previous = nullptr;
  return previous;
}

void qtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  // Whatever the logging itself reports goes straight to the console, never round again.
  thread_local bool handling = false;
  if ((type == QtCriticalMsg || type == QtFatalMsg) && !handling) {
    handling = true;
    unhandledError(message, currentStackTrace());
    handling = false;
    // The console already has the details; a fatal message still ends the process after this.
    if (type == QtCriticalMsg) return;
  }
  if (QtMessageHandler previous = previousMessageHandler()) previous(type, context, message);
}
}  // namespace

void installQtMessageHandler() {
  const QtMessageHandler previous = qInstallMessageHandler(&qtMessage);
  if (previous != &qtMessage) previousMessageHandler() = previous;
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

// Runs work once the window has painted its first frame (or after a second, should no frame come),
// so that what the first screen does not need never delays it.
class AfterFirstPaint : public QObject {
 public:
  AfterFirstPaint(QWidget* window, std::function<void()> work) : QObject(window), _work(std::move(work)) {
    window->installEventFilter(this);
    QTimer::singleShot(1000, this, [this] { _run(); });
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    // The frame is on screen once its paint has been flushed, after this event.
    if (event->type() == QEvent::Paint) QTimer::singleShot(0, this, [this] { _run(); });
    return false;
  }

 private:
  void _run() {
    if (!_work) return;
    std::function<void()> work = std::move(_work);
    _work = nullptr;
    deleteLater();
    work();
  }
  std::function<void()> _work;
};

QCoro::Task<> startUp(QPointer<QWidget> window, QStringList arguments) {
  co_await GlobalController::staticInitialize(arguments);
  auto* controller = ServiceRegistry::instance().put(std::make_unique<GlobalController>());
  GlobalController::setThemeApplier([](const QString& themeName, bool dark) {
    ThemeApplier::apply(AppThemes::getThemeData(appThemeNameFromString(themeName).value_or(AppThemeName::blue),
                                                dark ? Brightness::dark : Brightness::light));
  });
  // The root view starts in the default theme and English; start-up applies the stored ones.
  // The first frame is the splash's own background, which neither the theme's styles nor the
  // offered fonts touch: both are applied once that frame is on screen, before anything they serve
  // is shown (a screen that needs the fonts earlier registers them itself).
  // Its colours are set at once: they show around the splash while it zooms in.
  const AppThemeData defaultTheme = AppThemes::getThemeData();
  AppThemes::setCurrentTheme(defaultTheme);
  QApplication::setPalette(ThemeApplier::palette(defaultTheme));
  auto styleAndFonts = [defaultTheme] {
    // Unless start-up has applied the stored theme meanwhile.
    if (!ThemeApplier::isApplied()) ThemeApplier::apply(defaultTheme);
    AppFonts::registerAll();
  };
  if (window) new AfterFirstPaint(window, styleAndFonts);
  else styleAndFonts();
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

void appQuitWithoutAsking(const QString& reason) {
  if (AppLogger* logger = GlobalController::appLogger()) {
    logger->d(QStringLiteral("[CONTROL-END] Quitting: ") + reason);
    auto* editor = ServiceRegistry::instance().tryFind<EditorController>();
    if (editor && editor->activeDocumentDirty())
      logger->w(QStringLiteral("The open document (%1) had unsaved changes; they were not saved: %2")
                    .arg(editor->documentPath().value_or(QStringLiteral("never saved")), reason));
  }
  // exit(), not quit(): a window asked to close would ask about the unsaved changes, and nobody is
  // there to answer. The settings store writes what is pending when the loop ends.
  QCoreApplication::exit(0);
}

int appMain(AppApplication& application, QWidget* window, const QStringList& arguments) {
  setAsyncErrorHandler(&unhandledAsyncError);
  setUnhandledErrorHandler(&unhandledError);
  installQtMessageHandler();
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
  const int status = application.exec();
  if (LoggerOutput* output = GlobalController::loggerOutput()) output->close();
  return status;
}
