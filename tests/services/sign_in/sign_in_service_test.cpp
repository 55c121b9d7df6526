/*
 * Exercises the sign-in service end to end against a fake identity backend, a key-file secret
 * store, real settings and log files in a temporary folder, and a local HTTP server that answers
 * queued replies in order. start() clears the service registry and the global statics, then
 * rebuilds the profile, logger, settings store and controller before putting a fresh SignInService
 * into the registry. Because it clears first, tests can call it again to switch platform or to run
 * several cases. Each test queues its replies before the action that sends the matching request.
 * It then checks request paths and exact JSON bodies, the account, the stored refresh token, the
 * snackbars shown and the log file.
 */
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>
#include "core/async.h"
#include "core/fake_prompts.h"
#include "core/key_value_store.h"
#include "core/service_registry.h"
#include "core/utils/key_file_secret_store.h"
#include "globals/controllers/app_logger.h"
#include "globals/controllers/app_profile.h"
#include "globals/controllers/global_controller.h"
#include "services/sign_in/sign_in_base.h"
#include "services/sign_in/sign_in_service.h"
#include "support/fake_sign_in_backend.h"
#include "support/http_test_server.h"
#include "support/test_support.h"
#include "translations/app_translations.h"

using namespace TestSupport;

namespace {
// Status defaults to 200, so tests pass a status only for the error cases (401, 500, 503).
HttpReply answer(const QByteArray& body, int status = 200) {
  HttpReply r;
  r.status = status;
  r.body = body;
  return r;
}

// A signed-in service over fake identity services, talking to a web service on 127.0.0.1, with
// real settings and key files in a temporary folder.
class SignInServiceTest : public ::testing::Test {
 protected:
  // Every test starts on Android; the iOS tests call start() again, which replaces the whole
  // service.
  void SetUp() override { start(QStringLiteral("android")); }

  void start(const QString& platform) {
    // Clearing the registry and the global statics first lets start() run again without a TearDown
    // in between.
    ServiceRegistry::instance().clear();
    GlobalController::resetStaticForTesting();
    AppProfile::Inputs in;
    in.apiUrl = server.apiUrl();
    in.apiKey = QStringLiteral("test-api-key");
    in.encryptionKey = QStringLiteral("AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=");
    // The API URL points requests at the local test server, and the API key is what the "apikey"
    // header must carry.
    GlobalController::setAppProfile(std::make_unique<AppProfile>(AppProfile::build(in, {})));
    // The log goes to a file in the temporary folder so that log() can read back what the service
    // wrote.
    auto output = std::make_unique<LoggerOutput>(dir.filePath(QStringLiteral("test.log")));
    output->initialize();
    GlobalController::setLoggerOutput(std::move(output));
    GlobalController::setAppLogger(std::make_unique<AppLogger>(LoggerFilter{}, LoggerPrinter{}, GlobalController::loggerOutput()));
    // The store is loaded before the controller is given it, and the fixture keeps ownership while
    // the controller holds only a raw pointer.
    store = std::make_unique<KeyValueStore>(dir.path(), QStringLiteral(".kestrivane.db"));
    store->load();
    GlobalController::setSettingsStore(store.get());
    global = ServiceRegistry::instance().put(std::make_unique<GlobalController>());
    // This device info is echoed as the "deviceInfo" field of every activity report.
    global->setDeviceInfo(Json{{"deviceInfoPlatform", "android"}});
    Prompts::setInstance(&prompts);
    auto backend = std::make_unique<FakeSignInBackend>();
    backend->platform = platform;
    // Ownership of the backend moves into the service, so this pointer stays valid only while that
    // service is in the registry.
    fake = backend.get();
    auto secrets = std::make_unique<KeyFileSecretStore>(store.get(), dir.filePath(QStringLiteral("keys/sign-in.key")));
    service = ServiceRegistry::instance().put(
        std::make_unique<SignInService>(GlobalController::appLogger(), std::move(backend), std::move(secrets)));
    service->setWebsiteUrl(QStringLiteral("https://site.test/"));
    // A fixed locale keeps the texts from tr_() equal to what the service puts in its snackbars.
    AppTranslations::setCurrentLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    // Errors that escape an unawaited task are collected here, so a test can assert that none
    // leaked.
    setAsyncErrorHandler([this](const QString& error, const QString&) { unhandled << error; });
  }

  void TearDown() override {
    // The handler captures this fixture and the prompts point at its member, so both are detached
    // before anything is destroyed.
    setAsyncErrorHandler({});
    Prompts::setInstance(nullptr);
    ServiceRegistry::instance().clear();
    GlobalController::resetStaticForTesting();
  }

  // Initialised with user signed in; the "signin" report it makes is answered and awaited.
  void signIn(SignInUser user) {
    // The user is set before initialize(), so initialize() finds a signed-in user and sends the
    // "signin" report, whose reply is queued on the next line.
    fake->identityService.user = std::move(user);
    server.enqueue(answer("{}"));
    QCoro::waitFor(service->initialize());
    // The report is not awaited by initialize(), so the helper polls until the server has seen it.
    waitForRequests(1);
  }

  void waitForRequests(int count) {
    // qWaitFor keeps the event loop running for up to 5 s; an ASSERT in a void helper only returns
    // from the helper, and the calling test goes on.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests().size() >= count; }, 5000)) << server.requests().size();
  }

  QStringList paths() const {
    QStringList out;
    for (const HttpRequest& r : server.requests()) out << QString::fromUtf8(r.path);
    return out;
  }

  QString log() const { return QString::fromUtf8(readFile(dir.filePath(QStringLiteral("test.log")))); }

  QStringList snackbarTexts() const {
    QStringList out;
    for (const SnackbarRequest& s : prompts.snackbars()) out << s.message;
    return out;
  }

  // Blocks on the service's asynchronous read of the secret store; std::nullopt means no token is
  // stored.
  std::optional<QString> token() { return QCoro::waitFor(service->getRefreshToken()); }

  // Declared first so it is destroyed last, after the store whose files live in it.
  QTemporaryDir dir;
  HttpTestServer server;
  FakePrompts prompts;
  std::unique_ptr<KeyValueStore> store;
  GlobalController* global = nullptr;
  FakeSignInBackend* fake = nullptr;
  SignInService* service = nullptr;
  QStringList unhandled;
};
}  // namespace

// Exact body comparison also checks field order; with nobody signed in the uid, name, email and
// idToken fields are null and providerData is an empty string.
TEST_F(SignInServiceTest, ActivityCarriesTheUserTheProfileTheDeviceAndTheIdTokenInThatOrder) {
  QCoro::waitFor(service->initialize());
  EXPECT_TRUE(server.requests().isEmpty()) << "nobody signed in: nothing to report";

  server.enqueue(answer("{}"));
  QCoro::waitFor(service->activity(QStringLiteral("signout")));
  ASSERT_EQ(server.requests().size(), 1);
  EXPECT_EQ(server.requests()[0].body,
            R"({"uid":null,"displayName":null,"email":null,"profileMode":"main","providerData":"","lastActivity":"signout",)"
            R"("deviceInfo":{"deviceInfoPlatform":"android"},"idToken":null})");

  server.enqueue(answer("{}"));
  // Setting the user on the fake fires the "signin" report without any call on the service, hence
  // the wait for a second request.
  fake->identityService.setUser(googleUser());
  waitForRequests(2);
  const HttpRequest& signin = server.requests()[1];
  EXPECT_EQ(signin.path, "/api/v1/SignInAccount/Activity");
  EXPECT_EQ(signin.headers.value("apikey"), "test-api-key");
  EXPECT_EQ(signin.body,
            R"({"uid":"uid-1","displayName":"Ada Lovelace","email":"ada@example.test","profileMode":"main",)"
            R"("providerData":"[{\"providerId\":\"google.com\",\"uid\":\"g-1\"}]","lastActivity":"signin",)"
            R"("deviceInfo":{"deviceInfoPlatform":"android"},"idToken":"id-token-1"})");
}

// Missing name and email are both shown as "[Anonymous]"; the second report finds no queued reply,
// and its server error only reaches the log, never a snackbar.
TEST_F(SignInServiceTest, AUserWithoutNameOrEmailIsShownAsAnonymousAndAFailedReportIsOnlyLogged) {
  signIn(googleUser(std::nullopt, std::nullopt));  // the queued reply is used; a second report gets a 500
  ASSERT_TRUE(service->account());
  EXPECT_EQ(service->account()->displayName, "[Anonymous]");
  EXPECT_EQ(service->account()->email, "[Anonymous]");
  QCoro::waitFor(service->activity(QStringLiteral("signin")));
  EXPECT_TRUE(log().contains("ERROR -> SignInService.activity(signin): Server Error")) << log().toStdString();
  EXPECT_TRUE(prompts.snackbars().empty());
}

TEST_F(SignInServiceTest, SignOutReportsWhileTheUserExistsThenForgetsTokenAndAccount) {
  // Marks the Google client as signed in so the sign-out has a session to disconnect, counted
  // below.
  fake->googleClient.signedIn = true;
  signIn(googleUser());
  QCoro::waitFor(service->setRefreshToken(QStringLiteral("rt-secret")));
  int changes = 0;
  // Connected after signIn() so only the sign-out's change is counted.
  QObject::connect(service, &SignInService::accountChanged, service, [&] { ++changes; });

  server.enqueue(answer("{}"));
  EXPECT_TRUE(QCoro::waitFor(service->signOut()));
  // Two requests are the sign-in report and the sign-out report; the sign-out body still carries
  // uid-1, so it was sent before the account was cleared.
  ASSERT_EQ(server.requests().size(), 2);
  const QByteArray body = server.requests()[1].body;
  EXPECT_TRUE(body.contains(R"("uid":"uid-1")")) << body.constData();
  EXPECT_TRUE(body.contains(R"("lastActivity":"signout")")) << body.constData();
  EXPECT_FALSE(service->account());
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(fake->googleClient.disconnects, 1);
  EXPECT_EQ(token(), std::nullopt);
}

// When the identity service refuses, signOut() returns false, the account stays and only the
// sign-in error text is shown.
TEST_F(SignInServiceTest, ARefusedSignOutShowsTheSignInErrorAndKeepsTheAccount) {
  signIn(googleUser());
  fake->identityService.refuseSignOut = true;
  EXPECT_FALSE(QCoro::waitFor(service->signOut()));
  EXPECT_TRUE(service->account());
  EXPECT_EQ(snackbarTexts(), QStringList{tr_("signInActivityErrorText")});
}

TEST_F(SignInServiceTest, ADoneDeletionClearsTheTokenResetsTheSettingsAndReportsAccountDeleted) {
  struct Case {
    const char* name;
    SignInUser user;
    QByteArray deleteBody;
  };
  // The Apple case sends the stored refresh token in the deletion; the Google case sends null
  // although a token was stored too.
  const Case cases[] = {
      {"apple", appleUser(),
       R"({"uid":"uid-2","platform":"android","signInType":"apple.com","refreshToken":"rt-secret","profileMode":"main","idToken":"id-token-1"})"},
      {"google", googleUser(),
       R"({"uid":"uid-1","platform":"android","signInType":"google.com","refreshToken":null,"profileMode":"main","idToken":"id-token-1"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // TearDown() and start() rebuild the service but not the server, whose requests accumulate, so
    // base marks where this case's requests begin.
    TearDown();
    start(QStringLiteral("android"));
    const int base = int(server.requests().size());
    fake->identityService.user = c.user;
    server.enqueue(answer("{}"));
    QCoro::waitFor(service->initialize());
    waitForRequests(base + 1);
    QCoro::waitFor(service->setRefreshToken(QStringLiteral("rt-secret")));
    // Dark mode is persisted so that the reset to defaults can be seen both in memory and in the
    // store.
    global->appSettings.themeMode = ThemeMode::dark;
    QCoro::waitFor(global->persistAppSettings());

    // Replies are consumed in order: the deletion takes the first and the "accountDeleted" report
    // the second.
    server.enqueue(answer("{}"));  // the deletion
    server.enqueue(answer("{}"));  // the report
    EXPECT_TRUE(QCoro::waitFor(service->deleteAccount()));
    EXPECT_EQ(paths().mid(base), (QStringList{"/api/v1/SignInAccount/Activity", "/api/v1/SignInAccount/DeleteAccount",
                                              "/api/v1/SignInAccount/Activity"}));
    EXPECT_EQ(server.requests()[base + 1].body, c.deleteBody);
    EXPECT_TRUE(server.requests()[base + 2].body.contains(R"("lastActivity":"accountDeleted")"));
    // A deletion ends with "accountDeleted" instead of a "signout" report.
    EXPECT_FALSE(paths().join(' ').contains("signout"));
    EXPECT_EQ(token(), std::nullopt);
    EXPECT_EQ(global->appSettings.themeMode, AppSettings().themeMode);
    // The stored settings must equal the JSON of a default AppSettings, so the reset was written
    // back as well.
    EXPECT_EQ(fromStd(store->read(QStringLiteral("appSettings"))->get<std::string>()), dumpJson(AppSettings().toJson()));
    EXPECT_FALSE(service->account());
    EXPECT_EQ(prompts.openCount(), 0) << "the progress dialog is closed";
    EXPECT_TRUE(prompts.snackbars().empty());
  }
}

// A 401 with an errorMessage is logged as "Unauthorized: not you"; the token, settings and account
// are left as they were.
TEST_F(SignInServiceTest, AFailedDeletionShowsTheErrorAndClearsNothing) {
  signIn(appleUser());
  QCoro::waitFor(service->setRefreshToken(QStringLiteral("rt-secret")));
  global->appSettings.themeMode = ThemeMode::dark;
  server.enqueue(answer(R"({"errorMessage":"not you"})", 401));
  EXPECT_FALSE(QCoro::waitFor(service->deleteAccount()));
  EXPECT_EQ(snackbarTexts(), QStringList{tr_("accountDeleteErrorText")});
  EXPECT_EQ(token(), QStringLiteral("rt-secret"));
  EXPECT_EQ(global->appSettings.themeMode, ThemeMode::dark);
  EXPECT_TRUE(service->account());
  // Two requests: the sign-in report and the refused deletion, with no report after it.
  EXPECT_EQ(server.requests().size(), 2) << "no report after a failed deletion";
  EXPECT_EQ(prompts.openCount(), 0);
  EXPECT_TRUE(log().contains("ERROR -> SignInService.deleteAccount(): Unauthorized: not you"));
}

// The first answer lacks "refreshToken", so persisting fails with the sign-in error and stores
// nothing; the second answer's token is stored.
TEST_F(SignInServiceTest, TheRefreshTokenIsStoredOnlyFromAnAnswerThatHoldsOneAndNeverLogged) {
  QCoro::waitFor(service->initialize());
  server.enqueue(answer(R"({"other":1})"));
  EXPECT_FALSE(QCoro::waitFor(service->persistRefreshTokenApple(QStringLiteral("code-1"))));
  EXPECT_EQ(snackbarTexts(), QStringList{tr_("signInActivityErrorText")});
  EXPECT_EQ(token(), std::nullopt);

  server.enqueue(answer(R"({"refreshToken":"rt-from-service"})"));
  EXPECT_TRUE(QCoro::waitFor(service->persistRefreshTokenApple(QStringLiteral("code-2"))));
  // Index 1 is the second exchange, because initialize() with no user sends no report; the body
  // carries the authorization code, platform and profile mode in that order.
  EXPECT_EQ(server.requests()[1].body, R"({"authorizationCode":"code-2","platform":"android","profileMode":"main"})");
  EXPECT_EQ(token(), QStringLiteral("rt-from-service"));
  // Still one snackbar: the successful exchange shows nothing.
  EXPECT_EQ(prompts.snackbars().size(), 1u);
  // The token must appear neither in the log nor in the settings store's main file.
  EXPECT_FALSE(log().contains("rt-from-service"));
  EXPECT_FALSE(QString::fromUtf8(readFile(store->mainPath())).contains("rt-from-service"));
}

TEST_F(SignInServiceTest, SignInInformationFailuresShowTheErrorText) {
  QCoro::waitFor(service->initialize());
  server.enqueue(answer("{}", 503));
  EXPECT_EQ(QCoro::waitFor(service->getSignInInfoApple()), std::nullopt);
  // A 503 on the sign-in information request shows the raw "Exception: Server Error" rather than a
  // translated text.
  EXPECT_EQ(snackbarTexts(), QStringList{"Exception: Server Error"});
}

// On iOS the Apple client is given the SHA-256 of a nonce, and the identity service the raw nonce
// itself.
TEST_F(SignInServiceTest, AppleOnIosSignsInWithTheRawNonceWhoseDigestWasAskedFor) {
  start(QStringLiteral("ios"));
  QCoro::waitFor(service->initialize());
  fake->appleClient.next = AppleIdCredential{QStringLiteral("auth-code"), QStringLiteral("apple-id-token")};
  // The first reply answers the refresh-token exchange and the second answers the sign-in report.
  server.enqueue(answer(R"({"refreshToken":"rt"})"));
  server.enqueue(answer("{}"));
  QCoro::waitFor(service->provider(SignInTypes::apple).signIn());
  ASSERT_EQ(fake->identityService.credentials.size(), 1);
  const SignInCredential& credential = fake->identityService.credentials[0];
  EXPECT_EQ(credential.providerId, "apple.com");
  EXPECT_EQ(credential.idToken, "apple-id-token");
  EXPECT_EQ(credential.rawNonce.size(), SignInApple::nonceLength);
  EXPECT_EQ(fake->appleClient.hashedNonce, SignInApple::sha256ofString(credential.rawNonce));
  EXPECT_TRUE(service->account());
  EXPECT_EQ(token(), QStringLiteral("rt"));
}

// A 500 on the token exchange stops the flow before any credential reaches the identity service.
TEST_F(SignInServiceTest, AnAppleSignInWhoseTokenRequestFailsLeavesTheUserSignedOut) {
  start(QStringLiteral("ios"));
  QCoro::waitFor(service->initialize());
  fake->appleClient.next = AppleIdCredential{QStringLiteral("auth-code"), QStringLiteral("apple-id-token")};
  server.enqueue(answer("{}", 500));
  QCoro::waitFor(service->provider(SignInTypes::apple).signIn());
  EXPECT_TRUE(fake->identityService.credentials.isEmpty());
  EXPECT_FALSE(service->account());
  EXPECT_EQ(snackbarTexts(), QStringList{tr_("signInActivityErrorText")});
}

TEST_F(SignInServiceTest, TheAppleWebFlowReturnsToTheSiteAndItsFailuresAreCaughtAndShown) {
  QCoro::waitFor(service->initialize());
  fake->appleClient.next = AppleIdCredential{QStringLiteral("auth-code"), QStringLiteral("apple-id-token")};
  // Replies for the web flow arrive in this order: SignInInfo with the client id, the token
  // exchange, then the sign-in report.
  server.enqueue(answer(R"({"clientId":"client-7"})"));
  server.enqueue(answer(R"({"refreshToken":"rt"})"));
  server.enqueue(answer("{}"));
  QCoro::waitFor(service->provider(SignInTypes::apple).signIn());
  // The sign-in report goes out unawaited: it has taken its answer before anything else is queued.
  waitForRequests(3);
  EXPECT_EQ(paths(), QStringList({"/api/v1/AppleId/SignInInfo", "/api/v1/AppleId/RefreshToken", "/api/v1/SignInAccount/Activity"}));
  EXPECT_EQ(server.requests()[0].body, R"({"platform":"android","profileMode":"main"})");
  EXPECT_EQ(fake->appleClient.clientId, "client-7");
  EXPECT_EQ(fake->appleClient.redirectUri, QUrl("https://site.test/AppleSignIn/Callback"));
  ASSERT_EQ(fake->identityService.credentials.size(), 1);
  // On the web flow the authorization code travels as the credential's access token.
  EXPECT_EQ(fake->identityService.credentials[0].accessToken, "auth-code");
  EXPECT_TRUE(service->account());

  server.enqueue(answer("{}"));  // the sign-out report, awaited by the sign-out
  QCoro::waitFor(service->signOut());
  fake->appleClient.fail = true;
  // Only the SignInInfo reply is queued, because the failing web step comes after it.
  server.enqueue(answer(R"({"clientId":"client-7"})"));
  QCoro::waitFor(service->provider(SignInTypes::apple).signIn());
  EXPECT_FALSE(service->account());
  EXPECT_EQ(snackbarTexts(), QStringList{tr_("signInActivityErrorText")});
  EXPECT_TRUE(log().contains("ERROR -> web authentication failed"));
  // The web failure is caught inside signIn() and logged, so nothing reaches the async error
  // handler.
  EXPECT_TRUE(unhandled.isEmpty()) << unhandled.join('\n').toStdString();
  // A base without a trailing slash and the true flag give the "VoiceCallback" variant of the
  // redirect.
  EXPECT_EQ(SignInApple::redirectUri(QStringLiteral("https://site.test"), true), "https://site.test/AppleSignIn/VoiceCallback");
}

// The first call has no tokens set on the fake and the second fails; neither reaches the identity
// service, the prompts or the snackbars, only the log.
TEST_F(SignInServiceTest, CancellingOrFailingGoogleChangesNothingAndShowsNothing) {
  QCoro::waitFor(service->initialize());
  QCoro::waitFor(service->provider(SignInTypes::google).signIn());
  fake->googleClient.fail = true;
  QCoro::waitFor(service->provider(SignInTypes::google).signIn());
  EXPECT_TRUE(fake->identityService.credentials.isEmpty());
  EXPECT_FALSE(service->account());
  EXPECT_TRUE(prompts.prompts().empty());
  EXPECT_TRUE(prompts.snackbars().empty());
  EXPECT_TRUE(log().contains("GoogleSignIn().signIn() Error: play services missing"));

  fake->googleClient.fail = false;
  fake->googleClient.next = GoogleSignInTokens{QStringLiteral("access"), QStringLiteral("google-id")};
  // This reply is for the "signin" report that the successful Google sign-in sends.
  server.enqueue(answer("{}"));
  QCoro::waitFor(service->provider(SignInTypes::google).signIn());
  ASSERT_EQ(fake->identityService.credentials.size(), 1);
  EXPECT_EQ(fake->identityService.credentials[0].accessToken, "access");
  EXPECT_EQ(fake->identityService.credentials[0].idToken, "google-id");
}

TEST_F(SignInServiceTest, ProvidersExistOnceInitialisedAndInitialisingTwiceFails) {
  // Providers exist only after initialize(); before it, looking one up throws std::out_of_range.
  EXPECT_THROW(service->provider(SignInTypes::google), std::out_of_range);
  EXPECT_FALSE(service->isAvailable());
  QCoro::waitFor(service->initialize());
  EXPECT_TRUE(service->isAvailable());
  EXPECT_EQ(service->provider(SignInTypes::google).type(), SignInTypes::google);
  EXPECT_EQ(service->provider(SignInTypes::apple).type(), SignInTypes::apple);
  // A second initialize() fails with std::logic_error.
  EXPECT_TRUE(failsWith<std::logic_error>(service->initialize()));
}

TEST_F(SignInServiceTest, TheDesktopBackendNeverSignsInAndPostsNothing) {
  // Built with only a logger, the service has no backend: it is never available, its providers
  // sign nobody in and it sends no requests.
  SignInService desktop(GlobalController::appLogger());
  EXPECT_FALSE(desktop.isAvailable());
  QCoro::waitFor(desktop.initialize());
  EXPECT_FALSE(desktop.isAvailable());
  EXPECT_FALSE(desktop.account());
  QCoro::waitFor(desktop.provider(SignInTypes::google).signIn());
  QCoro::waitFor(desktop.provider(SignInTypes::apple).signIn());
  EXPECT_FALSE(desktop.account());
  EXPECT_THROW(desktop._platformName(), std::runtime_error);
  // Deleting with no account fails at once and only logs "No account is signed in".
  EXPECT_FALSE(QCoro::waitFor(desktop.deleteAccount()));
  EXPECT_TRUE(log().contains("ERROR -> SignInService.deleteAccount(): No account is signed in"));
  EXPECT_TRUE(server.requests().isEmpty());
}

TEST(SignInAppleTest, NonceAndDigest) {
  EXPECT_EQ(SignInApple::sha256ofString(QStringLiteral("abc")),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  const QString alphabet = SignInApple::nonceAlphabet;
  EXPECT_EQ(alphabet.size(), 64);
  EXPECT_FALSE(alphabet.contains(u'W'));
  EXPECT_EQ(QSet<QChar>(alphabet.begin(), alphabet.end()).size(), 64);
  QSet<QChar> seen;
  // 200 nonces of 32 characters make 6400 draws, enough that every one of the 64 alphabet
  // characters is expected to appear.
  for (int i = 0; i < 200; ++i) {
    const QString nonce = SignInApple::generateNonce();
    ASSERT_EQ(nonce.size(), 32);
    for (QChar c : nonce) {
      ASSERT_TRUE(alphabet.contains(c)) << nonce.toStdString();
      seen.insert(c);
    }
  }
  EXPECT_EQ(seen.size(), 64) << "every character is drawn";
}
