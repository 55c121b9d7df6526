/*
 * Runs account sign-in for the app over a platform backend. initialize subscribes to the identity
 * service's user changes and registers the Google and Apple providers; provider() throws before it
 * has run. Each change of user rebuilds the shown account and emits accountChanged. A present user
 * also triggers a "signin" activity report. Activity, account deletion and the Apple steps post
 * JSON to the web service through _post, and deletion and the Apple steps show a progress dialog
 * while they wait. The Apple refresh token lives in a secret store opened on first use.
 */
#include "services/sign_in/sign_in_service.h"

#include <QDir>
#include <QStandardPaths>
#include <stdexcept>
#include "core/async.h"
#include "core/key_value_store.h"
#include "core/service_registry.h"
#include "core/utils/api_helper.h"
#include "core/utils/misc_helper.h"
#include "core/utils/secret_store.h"
#include "globals/controllers/app_logger.h"
#include "globals/controllers/app_profile.h"
#include "globals/controllers/build_settings.h"
#include "globals/controllers/global_controller.h"
#include "services/sign_in/sign_in_backend.h"
#include "services/sign_in/sign_in_base.h"
#include "translations/app_translations.h"

namespace {
const QString googleId = QStringLiteral("google.com");
const QString appleId = QStringLiteral("apple.com");

// None becomes JSON null rather than an empty string.
Json textOrNull(const std::optional<QString>& text) { return text ? Json(toStd(*text)) : Json(); }

// Both none and an empty string are shown as the anonymous marker.
QString shownOrAnonymous(const std::optional<QString>& text) {
  return text && !text->isEmpty() ? *text : SignInAccount::anonymous;
}

// The profile's title in lower case without blanks: "kestrivane", "kestrivanevoice".
QString applicationId() {
  const QString title = GlobalController::hasAppProfile() ? GlobalController::appProfile().appTitle : QStringLiteral("Kestrivane");
  return title.toLower().remove(QLatin1Char(' '));
}

Json identityJson(const SignInProviderInfo& info) {
  Json identity = Json::object();
  identity["providerId"] = toStd(info.providerId);
  identity["uid"] = toStd(info.uid);
  return identity;
}

void showError(const QString& message) { MiscHelper::showSnackbar(message, MiscHelperSnackbarTypes::error); }
}  // namespace

SignInService::SignInService(AppLogger* logger, QObject* parent)
    : SignInService(logger, SignInBackend::none(), nullptr, parent) {}

SignInService::SignInService(AppLogger* logger, std::unique_ptr<SignInBackend> backend, std::unique_ptr<SecretStore> secrets,
                             QObject* parent)
    : QObject(parent),
      _logger(logger),
      _backend(backend ? std::move(backend) : SignInBackend::none()),
      _secretStore(std::move(secrets)),
      _websiteUrl(BuildSettings::websiteUrl()) {}

SignInService::~SignInService() = default;

bool SignInService::isAvailable() const { return _initialized && _backend->isPresent(); }

QCoro::Task<> SignInService::initialize() {
  // A second call throws, since the providers and the subscription are set up only once.
  if (_initialized) throw std::logic_error("globalController may be set only once");
  _initialized = true;
  _globalController = ServiceRegistry::instance().tryFind<GlobalController>();
  disconnect(_subscription);
  _subscription = connect(&_backend->identity(), &IdentityService::userChanged, this, &SignInService::_onUserChanged);
  _providers.clear();
  _providers.emplace(SignInTypes::google, std::make_unique<SignInGoogle>(this));
  _providers.emplace(SignInTypes::apple, std::make_unique<SignInApple>(this));
  // The stream reports the current user as soon as it is subscribed to.
  _onUserChanged();
  co_return;
}

SignInBase& SignInService::provider(SignInTypes type) const {
  const auto it = _providers.find(type);
  if (it == _providers.end()) throw std::out_of_range("Sign-in provider not registered: " + toStd(signInProviderId(type)));
  return *it->second;
}

void SignInService::_onUserChanged() {
  const std::optional<SignInUser> user = _backend->identity().currentUser();
  // Without a user, the account is cleared and the change is announced, but no activity is
  // reported.
  if (!user) {
    _account.reset();
    Q_EMIT accountChanged();
    return;
  }
  _account = SignInAccount{user->uid, shownOrAnonymous(user->displayName), shownOrAnonymous(user->email), user->photoUrl};
  Q_EMIT accountChanged();
  // Every change that leaves a user signed in reports a "signin" activity without awaiting it.
  spawn(activity(QStringLiteral("signin")));
}

GlobalController* SignInService::_global() const {
  // Uses the controller found at initialize, or looks it up again when none was registered then;
  // it can still be null.
  return _globalController ? _globalController : ServiceRegistry::instance().tryFind<GlobalController>();
}

QString SignInService::_profileName() const {
  return profileModeName(GlobalController::hasAppProfile() ? GlobalController::appProfile().profileMode : ProfileModes::main);
}

QString SignInService::_platformName() const {
  const QString platform = _backend->platformName();
  if (platform == QLatin1String("ios") || platform == QLatin1String("android")) return platform;
  throw std::runtime_error("Unsupported Platform");
}

// The first linked identity that matches a registered provider wins. For example, [apple.com,
// google.com] gives apple.com, and no provider is found before initialize.
std::optional<QString> SignInService::_currentSignInType() const {
  const std::optional<SignInUser> user = _backend->identity().currentUser();
  if (!user) return std::nullopt;
  for (const SignInProviderInfo& info : user->providerData) {
    if (info.providerId == googleId && _providers.count(SignInTypes::google)) return googleId;
    if (info.providerId == appleId && _providers.count(SignInTypes::apple)) return appleId;
  }
  return std::nullopt;
}

// On first use this opens the default store, keyed by the profile's application id, with its key
// file "sign-in.key" in a folder of that name under the generic data location.
SecretStore& SignInService::_secrets() {
  if (!_secretStore) {
    // Away from the documents folder and the settings store, which users copy and share.
    const QString folder =
        QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)).filePath(applicationId());
    _secretStore = SecretStore::openDefault(GlobalController::settingsStore(), QDir(folder).filePath(QStringLiteral("sign-in.key")),
                                            applicationId());
  }
  return *_secretStore;
}

QCoro::Task<std::optional<QString>> SignInService::_post(Json body, QString endpoint,
                                                         std::function<void(const ApiResponse&)> onAnswer) {
  ApiHelper api;
  // The error callback turns an error into its text and the answer callback returns none, so the
  // result is a failure text or none for success.
  co_return co_await api.call<std::optional<QString>>(
      std::move(body), [](const QString& error) -> std::optional<QString> { return error; }, std::move(endpoint),
      [onAnswer](const ApiResponse& response) -> std::optional<QString> {
        if (onAnswer) onAnswer(response);
        return std::nullopt;
      });
}

// Reports the current user, or a null user, with the activity name to the web service; failures
// are only logged.
QCoro::Task<> SignInService::activity(QString lastActivity) {
  QPointer<SignInService> self(this);
  const std::optional<SignInUser> user = _backend->identity().currentUser();
  std::optional<QString> idToken;
  if (user) {
    try {
      // A failing ID-token request is logged, and the report still goes out with a null idToken.
      idToken = co_await _backend->identity().idToken();
    } catch (...) {
      if (self && _logger) _logger->e(QStringLiteral("ERROR -> SignInService.activity(): no ID token: ") + currentExceptionText());
    }
    // The service may have been destroyed while the token was awaited.
    if (!self) co_return;
  }
  Json body = Json::object();
  body["uid"] = user ? Json(toStd(user->uid)) : Json();
  body["displayName"] = user ? textOrNull(user->displayName) : Json();
  body["email"] = user ? textOrNull(user->email) : Json();
  body["profileMode"] = toStd(_profileName());
  std::string providerData;
  if (user) {
    Json identities = Json::array();
    for (const SignInProviderInfo& info : user->providerData)
      identities.push_back(identityJson(info));
    // providerData is sent as JSON text of the identities array, and as an empty string when
    // nobody is signed in.
    providerData = dumpJsonStd(identities);
  }
  body["providerData"] = providerData;
  body["lastActivity"] = toStd(lastActivity);
  GlobalController* global = _global();
  body["deviceInfo"] = global ? global->deviceInfo() : Json::object();
  body["idToken"] = textOrNull(idToken);
  const std::optional<QString> failure = co_await _post(std::move(body), QStringLiteral("SignInAccount/Activity"));
  if (failure && self && _logger) _logger->e(QStringLiteral("ERROR -> SignInService.activity(%1): %2").arg(lastActivity, *failure));
}

// The order matters. The activity is reported first, while the user and the ID token still exist.
// The provider type is read before sign-out removes it. The Apple refresh token is then deleted
// and a Google account is disconnected. Only then does the identity service sign out. The result
// is true only when that last step succeeds.
QCoro::Task<bool> SignInService::signOut(bool accountDeleted) {
  QPointer<SignInService> self(this);
  co_await activity(accountDeleted ? QStringLiteral("accountDeleted") : QStringLiteral("signout"));
  if (!self) co_return false;
  const std::optional<QString> type = _currentSignInType();
  co_await setRefreshToken(std::nullopt);
  if (!self) co_return false;
  if (type == googleId) co_await provider(SignInTypes::google).signOut();
  if (!self) co_return false;
  std::optional<QString> failure;
  try {
    co_await _backend->identity().signOut();
  } catch (...) {
    failure = currentExceptionText();
  }
  if (failure) {
    if (self && _logger) _logger->e(QStringLiteral("ERROR -> SignInService.signOut(): ") + *failure);
    showError(tr_(QStringLiteral("signInActivityErrorText")));
    co_return false;
  }
  co_return true;
}

QCoro::Task<bool> SignInService::deleteAccount() {
  QPointer<SignInService> self(this);
  const PromptHandle progress;
  // The dialog runs on its own and is closed through the handle.
  spawn(MiscHelper::showProgressDialog(std::nullopt, nullptr, progress));
  co_await delay(500);
  std::optional<QString> failure;
  try {
    if (!self) co_return false;
    const std::optional<SignInUser> user = _backend->identity().currentUser();
    if (!user) throw std::runtime_error("No account is signed in");
    const QString platform = _platformName();
    const std::optional<QString> type = _currentSignInType();
    // The Apple token lets the service revoke the Apple ID's grant; no other provider needs it.
    std::optional<QString> refreshToken;
    // Only Apple sign-ins read the stored refresh token; for other sign-ins the field is sent as
    // null.
    if (type == appleId) refreshToken = co_await getRefreshToken();
    const std::optional<QString> idToken = co_await _backend->identity().idToken();
    Json body = Json::object();
    body["uid"] = toStd(user->uid);
    body["platform"] = toStd(platform);
    body["signInType"] = textOrNull(type);
    body["refreshToken"] = textOrNull(refreshToken);
    body["profileMode"] = toStd(_profileName());
    body["idToken"] = textOrNull(idToken);
    failure = co_await _post(std::move(body), QStringLiteral("SignInAccount/DeleteAccount"));
  } catch (...) {
    failure = currentExceptionText();
  }
  MiscHelper::closeDialog(progress);
  if (!self) co_return false;
  // When the web service refuses, the local token, settings and sign-in are all kept.
  if (failure) {
    if (_logger) _logger->e(QStringLiteral("ERROR -> SignInService.deleteAccount(): ") + *failure);
    showError(tr_(QStringLiteral("accountDeleteErrorText")));
    co_return false;
  }
  co_await setRefreshToken(std::nullopt);
  if (GlobalController* global = _global()) co_await global->resetAppSettings();
  // Signs out only if an account is still shown, reporting the "accountDeleted" activity.
  if (self && _account) co_await signOut(true);
  co_return true;
}

QCoro::Task<std::optional<Json>> SignInService::getSignInInfoApple() {
  QPointer<SignInService> self(this);
  const PromptHandle progress;
  spawn(MiscHelper::showProgressDialog(std::nullopt, nullptr, progress));
  co_await delay(500);
  std::optional<Json> info;
  std::optional<QString> failure;
  try {
    if (!self) co_return std::nullopt;
    Json body = Json::object();
    body["platform"] = toStd(_platformName());
    body["profileMode"] = toStd(_profileName());
    failure = co_await _post(std::move(body), QStringLiteral("AppleId/SignInInfo"),
                             [&info](const ApiResponse& response) { info = response.body; });
  } catch (...) {
    failure = currentExceptionText();
  }
  MiscHelper::closeDialog(progress);
  if (failure) {
    if (self && _logger) _logger->e(QStringLiteral("ERROR -> SignInService.getSignInInfoApple(): ") + *failure);
    // Unlike the other failures, this one shows the raw error text to the user.
    showError(QStringLiteral("Exception: ") + *failure);
    co_return std::nullopt;
  }
  co_return info;
}

QCoro::Task<bool> SignInService::persistRefreshTokenApple(QString authorizationCode) {
  QPointer<SignInService> self(this);
  const PromptHandle progress;
  spawn(MiscHelper::showProgressDialog(std::nullopt, nullptr, progress));
  co_await delay(500);
  std::optional<QString> failure;
  try {
    if (!self) co_return false;
    Json body = Json::object();
    body["authorizationCode"] = toStd(authorizationCode);
    body["platform"] = toStd(_platformName());
    body["profileMode"] = toStd(_profileName());
    QString token;
    // An answer without a non-empty string refreshToken is rejected by throwing.
    failure = co_await _post(std::move(body), QStringLiteral("AppleId/RefreshToken"), [&token](const ApiResponse& response) {
      const auto found = response.body.find("refreshToken");
      if (found == response.body.end() || !found->is_string() || found->get<std::string>().empty())
        throw std::runtime_error("The answer holds no refresh token");
      token = fromStd(found->get<std::string>());
    });
    // The token is stored only when the post succeeded and the service still exists.
    if (!failure && self) co_await setRefreshToken(token);
  } catch (...) {
    failure = currentExceptionText();
  }
  MiscHelper::closeDialog(progress);
  if (failure) {
    if (self && _logger) _logger->e(QStringLiteral("ERROR -> SignInService.persistRefreshTokenApple(): ") + *failure);
    showError(tr_(QStringLiteral("signInActivityErrorText")));
    co_return false;
  }
  co_return true;
}

QCoro::Task<> SignInService::setRefreshToken(std::optional<QString> token) {
  // None deletes the stored token instead of writing an empty one.
  if (token) co_await _secrets().write(refreshTokenKey, *token);
  else co_await _secrets().remove(refreshTokenKey);
}

QCoro::Task<std::optional<QString>> SignInService::getRefreshToken() { co_return co_await _secrets().read(refreshTokenKey); }
