#include "modules/splash/splash_controller.h"

#include <QPointer>
#include <QTextBrowser>
#include <QTimer>
#include "core/async.h"
#include "core/navigator.h"
#include "core/service_registry.h"
#include "core/utils/misc_helper.h"
#include "core/utils/platform_helper.h"
#include "globals/controllers/app_logger.h"
#include "globals/controllers/build_settings.h"
#include "globals/controllers/app_profile.h"
#include "globals/controllers/global_controller.h"
#include "services/media_event_service.h"
#include "translations/app_translations.h"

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
  const bool ok = co_await global->initialize(progress);
  if (!ok || !self) co_return;
  if (Navigator* nav = Navigator::instance()) nav->replace(GlobalController::appProfile().routeAfterSplash);
  QTimer::singleShot(500, global, [] { spawn(afterFirstScreen()); });
}

QCoro::Task<> SplashController::afterFirstScreen() {
  auto* global = ServiceRegistry::instance().tryFind<GlobalController>();
  if (global && global->appSettings.eulaAccepted != true) spawn(showLicenceAgreement());
  // Right away, without waiting for the agreement: the permission explanation may stand above it.
  if (auto* media = ServiceRegistry::instance().tryFind<MediaEventService>()) co_await media->isAvailable();
}

QCoro::Task<> SplashController::showLicenceAgreement() {
  auto* global = ServiceRegistry::instance().tryFind<GlobalController>();
  if (!global) co_return;
  const QString text = co_await MiscHelper::getAssetString(GlobalController::appProfile().eulaName);
  auto* view = new QTextBrowser;
  view->setMarkdown(text);
  view->setOpenExternalLinks(false);
  view->setFrameShape(QFrame::NoFrame);
  view->setMinimumSize(520, 260);
  view->setMaximumHeight(260);
  co_await MiscHelper::showCustomDialog(view, std::nullopt, false, {}, std::nullopt, tr_(QStringLiteral("eulaAgreeButton")),
                                        [](PromptContext& context) { context.close(true); });
  global->appSettings.eulaAccepted = true;
  co_await global->persistAppSettings();
}
