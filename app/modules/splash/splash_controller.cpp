#include "modules/splash/splash_controller.h"

#include <QCoreApplication>
#include <QPointer>
#include <algorithm>
#include <QTextBrowser>
#include <QTimer>
#include "core/app_context.h"
#include "core/async.h"
#include "core/navigator.h"
#include "core/window_manager.h"
#include "core/service_registry.h"
#include "core/utils/misc_helper.h"
#include "core/utils/platform_helper.h"
#include "globals/controllers/app_logger.h"
#include "globals/controllers/build_settings.h"
#include "globals/controllers/app_profile.h"
#include "globals/controllers/global_controller.h"
#include "services/media_event_service.h"
#include "translations/app_translations.h"

namespace {
// The agreement's text, as tall as the window allows, so that it can be read without squinting.
QTextBrowser* licenceView(const QString& markdown) {
  auto* view = new QTextBrowser;
  view->setObjectName(QStringLiteral("licenceText"));
  view->setMarkdown(markdown);
  view->setOpenExternalLinks(false);
  view->setFrameShape(QFrame::NoFrame);
  const QWidget* window = WindowManager::instance().window();
  const int windowHeight = window ? window->height() : 720;
  const int windowWidth = window ? window->width() : 960;
  // No wider than the dialog's body can be (560 less its margins and scroll bar, and the window's
  // own margins): a wider text was cut off at its right edge.
  view->setMinimumSize(std::clamp(windowWidth - 140, 200, 500), std::clamp(windowHeight - 260, 200, 640));
  return view;
}
}  // namespace

SplashController::SplashController(QObject* parent) : QObject(parent) {}

QCoro::Task<> SplashController::onReady() {
  versionText = BuildSettings::version();
  if (PlatformHelper::isNativeMobile()) versionText += QStringLiteral(" - ") + BuildSettings::buildNumber();
  versionReady = true;
  hub.update(QString::fromLatin1(pageId));
  co_return;
}

void SplashController::updateProgress(const QString& text, bool spinner) {
  progressText = text;
  showSpinner = spinner;
  hub.update(QStringList{QString::fromLatin1(progressTextId), QString::fromLatin1(progressSpinnerId)});
}

QCoro::Task<> SplashController::onAnimationEnd() {
  QPointer<SplashController> self(this);
  auto* global = ServiceRegistry::instance().find<GlobalController>();
  // A named callback: g++ 12 may destroy a temporary of a co_await expression twice.
  GlobalController::ProgressCallback progress = [self](const QString& text, bool spinner) {
    if (self) self->updateProgress(text, spinner);
  };
  bool ok = false;
  try {
    ok = co_await global->initialize(progress);
  } catch (...) {
    // The splash says what stopped the start instead of spinning on; the log has it with its stack.
    const QString error = currentExceptionText();
    reportAsyncError(error, currentStackTrace());
    if (self) self->updateProgress(error, false);
    co_return;
  }
  if (!ok || !self) co_return;
  if (Navigator* nav = Navigator::instance()) nav->replace(GlobalController::appProfile().routeAfterSplash);
  QTimer::singleShot(500, global, [] { spawn(afterFirstScreen()); });
}

QCoro::Task<> SplashController::afterFirstScreen() {
  auto* global = ServiceRegistry::instance().tryFind<GlobalController>();
  const bool licence = global && global->appSettings.eulaAccepted != true;
  // What the start had to tell (a folder that cannot be written, settings restored) comes first,
  // in the interface's language, each read before the next.
  const QList<GlobalController::StartupNotice> notices = GlobalController::takeStartupNotices();
  auto noticesThenLicence = [](QList<GlobalController::StartupNotice> notices, bool licence) -> QCoro::Task<> {
    for (const GlobalController::StartupNotice& notice : notices) {
      co_await MiscHelper::showInfoDialog(tr_(notice.key, notice.values));
      if (QCoreApplication::closingDown()) co_return;
    }
    if (licence) co_await showLicenceAgreement();
  };
  if (licence || !notices.isEmpty()) spawn(noticesThenLicence(notices, licence));
  // Right away, without waiting for the agreement: the permission explanation may stand above it.
  if (auto* media = ServiceRegistry::instance().tryFind<MediaEventService>()) co_await media->isAvailable();
}

QCoro::Task<> SplashController::showLicenceAgreement() {
  auto* global = ServiceRegistry::instance().tryFind<GlobalController>();
  if (!global) co_return;
  const QString text = co_await MiscHelper::getAssetString(GlobalController::appProfile().eulaName);
  const QPointer<GlobalController> owner(global);
  // Only the agree button accepts. Closed in any other way (every prompt closed at once, the window
  // taking its prompts along), the agreement comes back until the application goes.
  while (true) {
    const PromptResult result = co_await MiscHelper::showCustomDialog(
        licenceView(text), std::nullopt, false, {}, std::nullopt, tr_(QStringLiteral("eulaAgreeButton")),
        [](PromptContext& context) { context.close(QVariant(true)); });
    if (!owner || QCoreApplication::closingDown()) co_return;
    if (result && result->toBool()) break;
    co_await delay(0);  // the closing finishes first
    if (!owner || QCoreApplication::closingDown()) co_return;
  }
  owner->appSettings.eulaAccepted = true;
  co_await owner->persistAppSettings();
}
