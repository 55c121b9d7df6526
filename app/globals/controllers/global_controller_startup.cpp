// The start-up sequence that the splash runs, and the start-up check against the web service.
#include <QDesktopServices>
#include "core/service_registry.h"
#include "core/utils/api_helper.h"
#include "core/utils/misc_helper.h"
#include "core/utils/platform_helper.h"
#include "globals/controllers/app_logger.h"
#include "globals/controllers/app_profile.h"
#include "globals/controllers/build_settings.h"
#include "globals/controllers/global_controller.h"
#include "globals/models/voice_scroll.h"
#include "services/general_service.h"
#include "services/media_event_service.h"
#include "services/remote_manager/remote_manager_service.h"
#include "services/sign_in/sign_in_service.h"
#include "services/speech_recognizer_service.h"
#include "translations/app_translations.h"

namespace {
// Holds the function launchUrl calls to open a URL, kept in a function-local static so it is built
// on first use. By default it hands the URL to QDesktopServices. setUrlLauncherForTesting
// overwrites it, and the replacement then serves every later call in the process.
GlobalController::UrlLauncher& urlLauncher() {
  static GlobalController::UrlLauncher launcher = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
  return launcher;
}

// Puts a new T, built with the logger, into the shared registry only when none is registered yet,
// then returns what the registry finds. A second run of initialize therefore reuses the services
// of the first instead of replacing them.
template <typename T>
T* registerOnce(AppLogger* logger) {
  ServiceRegistry& registry = ServiceRegistry::instance();
  if (!registry.isRegistered<T>()) registry.put(std::make_unique<T>(logger));
  return registry.find<T>();
}

// Reports a failing step and goes on: one service that cannot start must not hold the splash.
template <typename F>
QCoro::Task<> guardedStep(const char* name, F step) {
  // The catch takes every exception, including ones not derived from std::exception, and logs it
  // under the step's name. With no logger the failure passes silently. Either way the task
  // completes normally, so initialize goes on to its next step.
  try {
    co_await step();
  } catch (...) {
    if (AppLogger* logger = GlobalController::appLogger())
      logger->e(QStringLiteral("GlobalController.initialize(): %1: %2").arg(QLatin1String(name), currentExceptionText()));
  }
}

// What the startup check asks the user to see. The parser below lets through only a type of
// "confirm" or "block" that has a text message; the link is optional.
struct Notice {
  QString type;
  QString message;
  std::optional<QString> link;
};
}  // namespace

// The URL is parsed strictly and opens only when it is valid, its scheme is http or https in any
// case, and its host is not empty. The launcher is called last, so it never sees a rejected URL.
// For example, a mailto: text, or an https URL with no host, fails without reaching it. A failed
// check, or a launcher returning false, shows an error snackbar naming the link and returns false.
bool GlobalController::launchUrl(const QString& link) {
  const QUrl url(link, QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  const bool opened = url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
                      !url.host().isEmpty() && urlLauncher()(url);
  if (!opened) MiscHelper::showSnackbar(QStringLiteral("Unable to launch URL: ") + link, MiscHelperSnackbarTypes::error);
  return opened;
}

void GlobalController::setUrlLauncherForTesting(UrlLauncher launcher) { urlLauncher() = std::move(launcher); }

// Only the language part of each available translation key, the text before the first "_", is
// compared with the stored language in lower case. Any match returns the stored locale whole,
// country included: stored "de_AT" with an available "de_DE" gives de_AT. A language with no
// translation gives en_US.
QLocale GlobalController::interfaceLocale(const SettingsLocale& stored) {
  const QString key = stored.toString();
  const QString language = stored.languageCode.toLower();
  for (auto it = AppTranslations::availableLanguages().cbegin(); it != AppTranslations::availableLanguages().cend(); ++it) {
    if (it->first.section(QLatin1Char('_'), 0, 0) == language) return stored.toQLocale();
  }
  return QLocale(QLocale::English, QLocale::UnitedStates);
}

// Runs the start-up steps in order and calls updateProgress(text, true) before each. It returns
// false, after a final updateProgress(..., false), when an iOS build runs on a Mac or the startup
// check blocks; otherwise it returns true. The order matters: device info must be set before
// startupCheck sends it, and settings must be loaded before the theme and the locale read them.
QCoro::Task<bool> GlobalController::initialize(ProgressCallback updateProgress) {
  const AppProfile& profile = appProfile();
  AppLogger* logger = appLogger();
  const QString profileName = profileModeName(profile.profileMode);
  auto report = [&](const char* text) { updateProgress(QString::fromLatin1(text), true); };

  report("Reading Device Info...");
  // Package info and device info are set only when missing, so values set earlier are kept. The
  // device info request carries the app's version and build number as extra fields.
  if (!_packageInfo) setPackageInfo(PackageInfo{profile.appTitle, BuildSettings::version(), BuildSettings::buildNumber()});
  if (!_deviceInfoSet) {
    Json extra = Json::object();
    extra["appVersion"] = toStd(_packageInfo->version);
    extra["appBuildNumber"] = toStd(_packageInfo->buildNumber);
    setDeviceInfo(co_await PlatformHelper::getDeviceInfo(extra));
  }
  if (logger) logger->d(QStringLiteral("[CONTROL-CHECK] deviceInfo: ") + dumpJson(_deviceInfo));

  report("Initializing Storage...");
  report("Reading App Settings...");
  loadAppSettingsFromStore();
  if (logger) {
    logger->d(QStringLiteral("[CONTROL-CHECK] profileMode: ") + profileName);
    logger->d(QStringLiteral("[CONTROL-CHECK] apiUrl: ") + MiscHelper::encryptString(profile.apiUrl));
    logger->d(QStringLiteral("[CONTROL-CHECK] email: ") + profile.email);
  }

  report("Preparing Theme...");
  // The theme change is spawned, not awaited, so start-up goes on while it runs.
  spawn(changeTheme(appSettings.themeName, appSettings.themeMode, false));

  report("Initializing Remote Connection...");
  registerOnce<RemoteManagerService>(logger);

  report("Configuring General Services...");
  auto* general = registerOnce<GeneralService>(logger);
  // Only on iOS. An error from the Mac check is shown as a snackbar and start-up goes on. A
  // confirmed Mac shows a dialog, reports the termination with false and stops before the startup
  // check.
  if (PlatformHelper::isIOS()) {
    const auto [onMac, error] = co_await general->isiOSAppOnMac(true);
    if (error) {
      MiscHelper::showSnackbar(*error, MiscHelperSnackbarTypes::error);
    } else if (onMac) {
      co_await MiscHelper::showInfoDialog(tr_(QStringLiteral("iosErrorRunOnMacOs")));
      updateProgress(tr_(QStringLiteral("startupCheckApplicationTerminated")), false);
      co_return false;
    }
  }

  report("Configuring Media Events...");
  registerOnce<MediaEventService>(logger);

  report("Startup Check...");
  // A blocking notice ends start-up here, before the sign-in and speech services are registered.
  const bool checked = co_await startupCheck(_deviceInfo, profileName, updateProgress);
  if (!checked) co_return false;

  // In the remote profile the sign-in service is still registered, but its progress line is hidden
  // and it is never initialized. Outside that profile it is initialized only on native mobile.
  const bool remote = profile.profileMode == ProfileModes::remote;
  if (!remote) report("Configuring Sign In...");
  auto* signIn = registerOnce<SignInService>(logger);

  report("Configuring Speech Recognizer...");
  auto* speech = registerOnce<SpeechRecognizerService>(logger);

  if (!remote && PlatformHelper::isNativeMobile()) {
    report("Initializing Sign In...");
    co_await guardedStep("SignInService.initialize", [signIn]() { return signIn->initialize(); });
  }

  report("Initializing Speech Recognizer...");
  co_await guardedStep("SpeechRecognizerService.initialize", [speech]() { return speech->initialize(); });

  report("Applying Interface Language...");
  // Done last, so the interface language follows the settings loaded above.
  AppTranslations::setCurrentLocale(interfaceLocale(appSettings.locale));
  co_return true;
}

// Posts the device info and profile name to "Startup/Check" and turns the answer into an optional
// Notice. No notice returns true. A confirm notice returns true whatever the answer. A block
// notice shows its message, opens its link if it has one, reports the termination and returns
// false.
QCoro::Task<bool> GlobalController::startupCheck(Json deviceInfo, QString profileMode, ProgressCallback updateProgress,
                                                 std::chrono::milliseconds timeout) {
  // A build without a web service has nothing to ask.
  if (appProfile().apiUrl.isEmpty()) co_return true;
  Json body = Json::object();
  body["deviceInfo"] = std::move(deviceInfo);
  body["profileMode"] = toStd(profileMode);

  ApiHelper api;
  // The failure handler given here returns no notice, so a failing call leaves start-up to go on.
  const std::optional<Notice> notice = co_await api.call<std::optional<Notice>>(
      std::move(body), [](const QString&) -> std::optional<Notice> { return std::nullopt; },
      QStringLiteral("Startup/Check"),
      [](const ApiResponse& response) -> std::optional<Notice> {
        const Json& b = response.body;
        const auto type = b.find("notifyType");
        // A notice needs a string notifyType of "confirm" or "block" and a string notifyMessage; a
        // notifyLink that is not a string is dropped. For example, {"notifyType":"block"} with no
        // message yields no notice, and start-up continues.
        if (type == b.end() || !type->is_string()) return std::nullopt;
        Notice n{fromStd(type->get<std::string>()), {}, std::nullopt};
        if (n.type != QLatin1String("confirm") && n.type != QLatin1String("block")) return std::nullopt;
        const auto message = b.find("notifyMessage");
        if (message == b.end() || !message->is_string()) return std::nullopt;
        n.message = fromStd(message->get<std::string>());
        const auto link = b.find("notifyLink");
        if (link != b.end() && link->is_string()) n.link = fromStd(link->get<std::string>());
        return n;
      },
      timeout);
  if (!notice) co_return true;

  try {
    if (notice->type == QLatin1String("confirm")) {
      const std::optional<bool> agreed = co_await MiscHelper::showConfirmDialog(notice->message);
      // A dismissed dialog gives no value and counts as a refusal, so the link opens only on an
      // explicit yes.
      if (agreed.value_or(false) && notice->link) launchUrl(*notice->link);
      co_return true;
    }
    co_await MiscHelper::showInfoDialog(notice->message);
    if (notice->link) launchUrl(*notice->link);
    // The progress text is the notice message followed by the translated termination text in
    // parentheses, and false marks the end of start-up.
    updateProgress(notice->message + QStringLiteral(" (") + tr_(QStringLiteral("startupCheckApplicationTerminated")) +
                       QStringLiteral(")"),
                   false);
    co_return false;
  } catch (...) {
    // A notice that cannot be shown is a failure like any other of the check: the start goes on,
    // rather than leave the splash turning on a notice nobody sees.
    if (AppLogger* logger = appLogger())
      logger->e(QStringLiteral("GlobalController.startupCheck(): ") + currentExceptionText());
    co_return true;
  }
}
