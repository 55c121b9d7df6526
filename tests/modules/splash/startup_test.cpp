/*
 * Drives the application's start sequence against a local HTTP test server and checks what it
 * leaves behind. Each test gets a fresh profile, logger, settings store and GlobalController
 * inside a temporary home folder. It queues canned server replies and dialog answers, then runs
 * startupCheck, initialize, the splash or the licence flow. Afterwards it inspects progress texts,
 * recorded requests, prompts, opened links, log lines and store files. Replies and prompt answers
 * must be queued before the call that consumes them, one per request or dialog.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>
#include <QTest>
#include "app_main.h"
#include "core/async.h"
#include "core/fake_prompts.h"
#include "core/utils/platform_helper.h"
#include "core/key_value_store.h"
#include "core/service_registry.h"
#include "globals/controllers/app_logger.h"
#include "globals/controllers/app_profile.h"
#include "globals/controllers/global_controller.h"
#include "modules/splash/splash_controller.h"
#include "services/sign_in/sign_in_service.h"
#include "services/speech_recognizer_service.h"
#include "support/test_support.h"
#include "vosk_bridge.h"
#include "support/http_test_server.h"
#include "translations/app_translations.h"

using TestSupport::HttpReply;
using TestSupport::HttpTestServer;

namespace {
// Collects every progress text in order but keeps only the latest spinner flag; the flag starts
// true, so a test sees false only when the controller reported it.
struct Progress {
  QStringList texts;
  bool lastSpinner = true;
  // The callback captures this, so the Progress must outlive the awaited call; every test keeps it
  // on the stack across waitFor.
  GlobalController::ProgressCallback callback() {
    return [this](const QString& text, bool spinner) {
      texts << text;
      lastSpinner = spinner;
    };
  }
};

// A started application in a temporary documents folder, talking to a server on 127.0.0.1.
class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override { start(ProfileModes::main); }

  // Rebuilds all global state for one profile mode, so a test may call it again (as the loop tests
  // do) and get a new controller. Registry and statics are cleared first, HOME points at the
  // temporary folder, and the log output and settings store are prepared before the controller is
  // put into the registry.
  void start(ProfileModes mode) {
    ServiceRegistry::instance().clear();
    GlobalController::resetStaticForTesting();
    qputenv("HOME", _home.path().toUtf8());
    AppProfile::Inputs in;
    in.profileSetting = profileModeName(mode);
    in.apiUrl = server.apiUrl();
    in.apiKey = QStringLiteral("test-api-key");
    in.encryptionKey = QStringLiteral("AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=");
    auto profile = std::make_unique<AppProfile>(AppProfile::build(in, {}));
    // Kept so storeFile can find the store's files by this name plus a suffix.
    storageName = profile->storageName;
    GlobalController::setAppProfile(std::move(profile));
    auto output = std::make_unique<LoggerOutput>(_home.filePath(QStringLiteral("test.log")));
    output->initialize();
    GlobalController::setLoggerOutput(std::move(output));
    GlobalController::setAppLogger(std::make_unique<AppLogger>(LoggerFilter{}, LoggerPrinter{}, GlobalController::loggerOutput()));
    KeyValueStore* store = KeyValueStore::open(_home.path(), storageName);
    store->load();
    GlobalController::setSettingsStore(store);
    controller = ServiceRegistry::instance().put(std::make_unique<GlobalController>());
    // The fixture's FakePrompts receives every dialog and snackbar; TearDown unsets it because it
    // dies with the fixture.
    Prompts::setInstance(&prompts);
    // Links are recorded instead of launched, and returning true reports the launch as successful.
    GlobalController::setUrlLauncherForTesting([this](const QUrl& url) {
      opened << url.toString();
      return true;
    });
    // A fixed English locale makes the expected progress, termination and snackbar texts match.
    AppTranslations::setCurrentLocale(QLocale(QLocale::English, QLocale::UnitedStates));
  }

  void TearDown() override {
    Prompts::setInstance(nullptr);
    ServiceRegistry::instance().clear();
    GlobalController::resetStaticForTesting();
  }

  // Runs only the startup check, blocking on the coroutine; the fixed device info and the profile
  // "main" are what the request-body test expects to see posted. The result tells whether the
  // start may go on.
  bool check(Progress& progress, std::chrono::milliseconds timeout = std::chrono::milliseconds(8000)) {
    return QCoro::waitFor(controller->startupCheck(Json{{"os", "linux"}}, QStringLiteral("main"), progress.callback(), timeout));
  }

  // Reads a whole store file; if it does not exist the open fails and an empty array comes back.
  QByteArray storeFile(const char* suffix) const {
    QFile f(_home.filePath(storageName + QString::fromLatin1(suffix)));
    f.open(QIODevice::ReadOnly);
    return f.readAll();
  }

  QTemporaryDir _home;
  HttpTestServer server;
  FakePrompts prompts;
  GlobalController* controller = nullptr;
  QString storageName;
  QStringList opened;
};

// Builds a reply with the given body and HTTP status, 200 unless stated.
HttpReply answer(const QByteArray& body, int status = 200) {
  HttpReply r;
  r.status = status;
  r.body = body;
  return r;
}
}  // namespace

// One check sends exactly one request, carrying the profile's API key in the apikey header and a
// body of device info plus profile mode.
TEST_F(StartupTest, CheckPostsDeviceInfoAndProfileWithTheKey) {
  server.enqueue(answer("{}"));
  Progress progress;
  EXPECT_TRUE(check(progress));
  ASSERT_EQ(server.requests().size(), 1);
  const auto& request = server.requests().first();
  EXPECT_EQ(request.path, "/api/v1/Startup/Check");
  EXPECT_EQ(request.headers.value("apikey"), "test-api-key");
  EXPECT_EQ(request.body, R"({"deviceInfo":{"os":"linux"},"profileMode":"main"})");
}

// An unknown notify type, a non-string message, a non-JSON body, an error field and an HTTP 500
// each still return true and show no dialog.
TEST_F(StartupTest, FailuresAndUnknownAnswersLetTheStartGoOn) {
  const QByteArray bodies[] = {R"({"notifyType":"other"})", R"({"notifyType":"block","notifyMessage":3})",
                               "not json", R"({"errorMessage":"nope"})"};
  for (const QByteArray& body : bodies) {
    server.enqueue(answer(body));
    Progress progress;
    EXPECT_TRUE(check(progress)) << body.constData();
  }
  server.enqueue(answer("{}", 500));
  Progress progress;
  EXPECT_TRUE(check(progress));
  EXPECT_TRUE(prompts.prompts().empty());
}

// The silent reply is never answered, so the 300 ms timeout runs out and the check still returns
// true.
TEST_F(StartupTest, ASlowServiceIsGivenUpOnAndTheStartGoesOn) {
  HttpReply silent;
  silent.silent = true;
  server.enqueue(silent);
  Progress progress;
  EXPECT_TRUE(check(progress, std::chrono::milliseconds(300)));
}

// The same Progress serves both checks: the first, answered ok, opens the link once; the second,
// cancelled, leaves the count at one.
TEST_F(StartupTest, ConfirmShowsTheMessageAndOpensTheLinkOnlyWhenAgreed) {
  server.enqueue(answer(R"({"notifyType":"confirm","notifyMessage":"Update?","notifyLink":"https://example.invalid/get"})"));
  prompts.answer(FakePromptAnswer::press(tr_("ok")));
  Progress progress;
  EXPECT_TRUE(check(progress));
  EXPECT_EQ(opened, QStringList{"https://example.invalid/get"});

  server.enqueue(answer(R"({"notifyType":"confirm","notifyMessage":"Update?","notifyLink":"https://example.invalid/get"})"));
  prompts.answer(FakePromptAnswer::press(tr_("cancel")));
  EXPECT_TRUE(check(progress));
  EXPECT_EQ(opened.size(), 1);
}

// A block notice returns false and ends on the message plus the termination text with the spinner
// off; its file: link is not opened but reported in a single snackbar.
TEST_F(StartupTest, BlockLeavesTheMessageWithTheTerminationTextAndRefusesOtherSchemes) {
  server.enqueue(answer(R"({"notifyType":"block","notifyMessage":"Closed for now","notifyLink":"file:///etc/passwd"})"));
  prompts.answer(FakePromptAnswer::press(tr_("ok")));
  Progress progress;
  EXPECT_FALSE(check(progress));
  EXPECT_EQ(progress.texts.last(), "Closed for now (Application is now terminated)");
  EXPECT_FALSE(progress.lastSpinner);
  EXPECT_TRUE(opened.isEmpty());
  ASSERT_EQ(prompts.snackbars().size(), 1u);
  EXPECT_EQ(prompts.snackbars().front().message, "Unable to launch URL: file:///etc/passwd");
}

// A full initialize still reaches the last step and logs an entry from startupCheck.
TEST_F(StartupTest, ABlockNoticeThatCannotBeShownLetsTheStartGoOn) {
  server.enqueue(answer(R"({"notifyType":"block","notifyMessage":"Closed for now"})"));
  // The information dialog may not be tapped away: the prompts refuse it, as a dialog that fails to show.
  prompts.answer(FakePromptAnswer::dismiss());
  Progress progress;
  EXPECT_TRUE(QCoro::waitFor(controller->initialize(progress.callback())));
  EXPECT_EQ(progress.texts.last(), "Applying Interface Language...");
  EXPECT_TRUE(QString::fromUtf8(TestSupport::readFile(GlobalController::loggerOutput()->path()))
                  .contains("GlobalController.startupCheck(): "));
}

// A fresh start reports twelve steps in this order and writes "{}" to both the .gs and .bak files.
TEST_F(StartupTest, AFreshStartRunsEveryStepAndLeavesBothStoreFilesEmpty) {
  server.enqueue(answer("{}"));
  Progress progress;
  EXPECT_TRUE(QCoro::waitFor(controller->initialize(progress.callback())));
  EXPECT_EQ(progress.texts, (QStringList{"Reading Device Info...", "Initializing Storage...", "Reading App Settings...",
                                         "Preparing Theme...", "Initializing Remote Connection...",
                                         "Configuring General Services...", "Configuring Media Events...", "Startup Check...",
                                         "Configuring Sign In...", "Configuring Speech Recognizer...",
                                         "Initializing Speech Recognizer...", "Applying Interface Language..."}));
  EXPECT_EQ(storeFile(".gs"), "{}");
  EXPECT_EQ(storeFile(".bak"), "{}");
  EXPECT_TRUE(controller->deviceInfo().contains("appVersion"));
  // The desktop has no identity services: sign-in is registered, offers nothing and posts nothing.
  ASSERT_TRUE(ServiceRegistry::instance().isRegistered<SignInService>());
  EXPECT_FALSE(ServiceRegistry::instance().find<SignInService>()->isAvailable());
  // The wait gives any late request time to arrive, so the count of one shows the startup check is
  // the only thing posted.
  QTest::qWait(100);
  ASSERT_EQ(server.requests().size(), 1);
  EXPECT_EQ(server.requests().first().path, "/api/v1/Startup/Check");
}

// In the remote profile no progress text contains "Sign In", so the sign-in step is skipped.
TEST_F(StartupTest, TheRemoteProfileNeverMentionsSignIn) {
  start(ProfileModes::remote);
  server.enqueue(answer("{}"));
  Progress progress;
  EXPECT_TRUE(QCoro::waitFor(controller->initialize(progress.callback())));
  EXPECT_FALSE(progress.texts.join('|').contains("Sign In"));
}

// showLicenceAgreement is started without waiting, so the queued close answers can be consumed
// while the test polls.
TEST_F(StartupTest, TheLicenceClosedAnyOtherWayComesBackUntilAgreed) {
  // Closed from outside twice (as when every prompt is closed at once), then agreed.
  prompts.answer(FakePromptAnswer::closeWith(std::nullopt));
  prompts.answer(FakePromptAnswer::closeWith(QVariant(false)));
  auto shown = SplashController::showLicenceAgreement();
  // Three prompts recorded with one open: the two closed showings and the third, still waiting for
  // an answer.
  QTRY_VERIFY(prompts.openCount() == 1 && prompts.prompts().size() == 3);
  EXPECT_NE(controller->appSettings.eulaAccepted, true);
  EXPECT_EQ(prompts.prompts().back().buttons, QStringList{tr_("eulaAgreeButton")});
  EXPECT_FALSE(prompts.prompts().back().barrierDismissible);
  // Only pressing the single agree button on the top dialog ends the loop and sets eulaAccepted.
  prompts.answerTop(FakePromptAnswer::press(tr_("eulaAgreeButton")));
  QCoro::waitFor(std::move(shown));
  EXPECT_EQ(controller->appSettings.eulaAccepted, true);
}

// An error inside the splash's start must reach the async error handler, show on the splash and be
// written to the log.
TEST_F(StartupTest, AnUnexpectedErrorIsShownOnTheSplashAndLogged) {
  setAsyncErrorHandler(&unhandledAsyncError);
  PlatformEnvironment unknown;  // a system the device information does not know
  // A default PlatformEnvironment is one the device information does not recognise, so the start
  // fails with "Unsupported Platform".
  PlatformHelper::setEnvironmentForTesting(unknown);
  SplashController splash;
  QCoro::waitFor(splash.onAnimationEnd());
  // Environment and handler are restored at once, before the assertions, so later tests see
  // neither.
  PlatformHelper::resetEnvironment();
  setAsyncErrorHandler({});
  EXPECT_EQ(splash.progressText, QStringLiteral("Unexpected: Unsupported Platform"));
  EXPECT_FALSE(splash.showSpinner);
  QFile log(GlobalController::loggerOutput()->path());
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  EXPECT_TRUE(log.readAll().contains("UNHANDLED-ASYNC-ERROR: Unexpected: Unsupported Platform"));
}

TEST_F(StartupTest, AcceptingTheLicenceAgreementIsRemembered) {
  prompts.answer(FakePromptAnswer::press(tr_("eulaAgreeButton")));
  QCoro::waitFor(SplashController::showLicenceAgreement());
  EXPECT_EQ(controller->appSettings.eulaAccepted, true);
  // The flush writes the store to disk; the escaped quotes in the expected text show the setting
  // appears inside the .gs file as an encoded string.
  GlobalController::settingsStore()->flush();
  EXPECT_TRUE(storeFile(".gs").contains(R"(\"eulaAccepted\":true)")) << storeFile(".gs").constData();
}

// Every profile starts without the speech library; only the voice edition looks for it at start,
// and says in one line, without a stack, that voice scroll is unavailable.
TEST_F(StartupTest, WithoutASpeechLibraryEveryProfileStartsWithVoiceUnavailable) {
  // An empty library path means no speech library can be found for any profile in the loop.
  VoskBridge::setLibraryPathForTesting(QString());
  for (ProfileModes mode : {ProfileModes::main, ProfileModes::remote, ProfileModes::voice}) {
    start(mode);
    server.enqueue(answer("{}"));
    Progress progress;
    EXPECT_TRUE(QCoro::waitFor(controller->initialize(progress.callback()))) << profileModeName(mode).toStdString();
    EXPECT_EQ(progress.texts.last(), "Applying Interface Language...");
    EXPECT_FALSE(ServiceRegistry::instance().find<SpeechRecognizerService>()->isAvailable());
    const QString log = QString::fromUtf8(TestSupport::readFile(GlobalController::loggerOutput()->path()));
    const QString line = QStringLiteral("[SRS] Voice scroll is unavailable: Platform linux is not supported");
    // Only the voice profile looks for the library at start, so it alone logs the one-line notice,
    // once.
    EXPECT_EQ(log.count(line), mode == ProfileModes::voice ? 1 : 0) << log.toStdString();
    // No trace of SpeechRecognizerService.initialize may appear, meaning no stack is logged with
    // the notice.
    EXPECT_FALSE(log.contains(QStringLiteral("SpeechRecognizerService.initialize"))) << log.toStdString();
  }
  // nullopt restores the default lookup, and the voice profile then finds the library shipped with
  // the build.
  VoskBridge::setLibraryPathForTesting(std::nullopt);
  start(ProfileModes::voice);
  server.enqueue(answer("{}"));
  Progress progress;
  EXPECT_TRUE(QCoro::waitFor(controller->initialize(progress.callback())));
  EXPECT_TRUE(ServiceRegistry::instance().find<SpeechRecognizerService>()->isAvailable()) << "the build's own library";
}
