/*
 * Implements the two identity providers that SignInService owns. Each provider makes a branded
 * button whose click starts its signIn. Google sign-in gets tokens from the Google client and
 * passes them to the identity service. Apple sign-in runs a native nonce-based flow on iOS and a
 * web flow elsewhere. Both Apple flows first store a refresh token through the service and only
 * then sign in to the identity service. Every flow guards the service with a QPointer across each
 * await, and it catches failures and logs them rather than rethrowing.
 */
#include "services/sign_in/sign_in_base.h"

#include <QPointer>
#include <stdexcept>
#include "core/async.h"
#include "core/utils/crypto_library.h"
#include "core/utils/misc_helper.h"
#include "core/values/app_themes.h"
#include "globals/controllers/app_logger.h"
#include "globals/controllers/app_profile.h"
#include "globals/controllers/global_controller.h"
#include "services/sign_in/sign_in_backend.h"
#include "services/sign_in/sign_in_button.h"
#include "services/sign_in/sign_in_service.h"
#include "translations/app_translations.h"

SignInBase::~SignInBase() = default;

// The caller owns the returned widget through its parent; the theme's brightness is read once, at
// creation.
QWidget* SignInBase::signInButton(QWidget* parent) const {
  auto* button = new SignInButton(type(), AppThemes::currentTheme().isDark(), parent);
  QPointer<SignInService> service(signInService);
  const SignInTypes which = type();
  // The button is the connection's context, so clicks stop with it; the QPointer makes a click
  // after the service's destruction do nothing.
  QObject::connect(button, &QAbstractButton::clicked, button, [service, which] {
    if (service) spawn(service->provider(which).signIn());
  });
  return button;
}

void SignInBase::logPrintError(const QString& error) const {
  if (signInService && signInService->logger()) signInService->logger()->e(QStringLiteral("ERROR -> ") + error);
}

QCoro::Task<> SignInGoogle::signIn() {
  QPointer<SignInService> service(signInService);
  std::optional<GoogleSignInTokens> tokens;
  try {
    tokens = co_await service->backend().google().signIn();
  } catch (...) {
    // Counts as cancelled: the user sees nothing.
    if (service && service->logger())
      service->logger()->e(QStringLiteral("GoogleSignIn().signIn() Error: ") + currentExceptionText());
  }
  // Stops on a cancelled or failed Google sign-in, and when the service was destroyed while
  // awaiting.
  if (!tokens || !service) co_return;
  std::optional<QString> failure;
  try {
    // Named, not a braced temporary: GCC 12 destroys such temporaries twice in a co_await.
    SignInCredential credential{QStringLiteral("google.com"), tokens->idToken, tokens->accessToken, {}};
    co_await service->backend().identity().signInWithCredential(std::move(credential));
  } catch (...) {
    failure = currentExceptionText();
  }
  // Only the identity service's refusal reaches the log here.
  if (failure && service) logPrintError(*failure);
}

QCoro::Task<> SignInGoogle::signOut() {
  QPointer<SignInService> service(signInService);
  std::optional<QString> failure;
  try {
    GoogleSignInClient& google = service->backend().google();
    // Disconnect is only attempted when the client reports a signed-in account.
    const bool signedIn = co_await google.isSignedIn();
    if (signedIn) co_await google.disconnect();
  } catch (...) {
    failure = currentExceptionText();
  }
  // The identity service's sign-out goes on: a revocation that fails must not keep the user in.
  if (failure && service) logPrintError(*failure);
}

const QString SignInApple::nonceAlphabet =
    QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVXYZabcdefghijklmnopqrstuvwxyz-._");

QString SignInApple::generateNonce() {
  // With 64 characters, byte % 64 gives each character exactly 4 of the 256 byte values, so the
  // nonce is uniform.
  static_assert(256 % 64 == 0, "each random byte maps onto the alphabet without bias");
  unsigned char random[nonceLength];
  // Throws instead of falling back to weaker randomness; the native flow's catch logs it.
  if (libcrypto().RAND_bytes(random, nonceLength) != 1) throw std::runtime_error("No secure random bytes are available");
  QString nonce;
  nonce.reserve(nonceLength);
  // For example, byte 200 gives 200 % 64 = 8, the character '8'.
  for (unsigned char byte : random) nonce += nonceAlphabet.at(byte % nonceAlphabet.size());
  return nonce;
}

QString SignInApple::sha256ofString(const QString& text) {
  const QByteArray input = text.toUtf8();
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  const CryptoLibrary& c = libcrypto();
  // For SHA-256, EVP_Digest sets length to 32 bytes, which toHex turns into 64 characters.
  if (c.EVP_Digest(input.constData(), size_t(input.size()), digest, &length, c.EVP_sha256(), nullptr) != 1)
    throw std::runtime_error("SHA-256 is not available");
  return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), int(length)).toHex());
}

QString SignInApple::redirectUri(const QString& websiteUrl, bool voiceProfile) {
  QString base = websiteUrl;
  // Adds a single slash only when it is missing, so "site" and "site/" both give
  // "site/AppleSignIn/Callback"; an empty base gives the bare path.
  if (!base.isEmpty() && !base.endsWith(QLatin1Char('/'))) base += QLatin1Char('/');
  return base + (voiceProfile ? QStringLiteral("AppleSignIn/VoiceCallback") : QStringLiteral("AppleSignIn/Callback"));
}

QCoro::Task<> SignInApple::signIn() {
  // Any platform name other than "ios", the empty desktop name included, takes the web flow.
  if (signInService->backend().platformName() == QLatin1String("ios")) co_await _signInNative();
  else co_await _signInWeb();
}

QCoro::Task<> SignInApple::_signInNative() {
  QPointer<SignInService> service(signInService);
  std::optional<QString> failure;
  try {
    const QString nonce = generateNonce();
    // Apple receives only the digest of the nonce, while the identity service later gets the raw
    // nonce, so the two can be matched.
    const std::optional<AppleIdCredential> credential = co_await service->backend().apple().credential(sha256ofString(nonce));
    if (!credential || !service) co_return;
    // The refresh token is stored before the sign-in; if that fails, persistRefreshTokenApple has
    // already shown an error and logged it, and the flow stops.
    const bool persisted = co_await service->persistRefreshTokenApple(credential->authorizationCode);
    if (!persisted || !service) co_return;
    SignInCredential signInCredential{QStringLiteral("apple.com"), credential->identityToken, {}, nonce};
    co_await service->backend().identity().signInWithCredential(std::move(signInCredential));
  } catch (...) {
    failure = currentExceptionText();
  }
  if (failure && service) logPrintError(*failure);
}

QCoro::Task<> SignInApple::_signInWeb() {
  QPointer<SignInService> service(signInService);
  // getSignInInfoApple shows and logs its own failures and returns none, so this flow just stops.
  const std::optional<Json> info = co_await service->getSignInInfoApple();
  if (!info || !service) co_return;
  std::optional<QString> failure;
  try {
    const auto clientId = info->find("clientId");
    // Requires a non-empty string clientId; its absence becomes a logged failure with a snackbar.
    if (clientId == info->end() || !clientId->is_string() || clientId->get<std::string>().empty())
      throw std::runtime_error("The sign-in information holds no client id");
    if (service->websiteUrl().isEmpty()) throw std::runtime_error("This build has no web site to return to");
    // Without a loaded profile the main callback path is used.
    const bool voice = GlobalController::hasAppProfile() && GlobalController::appProfile().profileMode == ProfileModes::voice;
    const QUrl redirect(redirectUri(service->websiteUrl(), voice));
    const std::optional<AppleIdCredential> credential =
        co_await service->backend().apple().webCredential(fromStd(clientId->get<std::string>()), redirect);
    if (!credential || !service) co_return;
    const bool persisted = co_await service->persistRefreshTokenApple(credential->authorizationCode);
    if (persisted && service) {
      // The web flow sends the authorization code in the access-token slot and no nonce, unlike
      // the native flow.
      SignInCredential signInCredential{QStringLiteral("apple.com"), credential->identityToken, credential->authorizationCode, {}};
      co_await service->backend().identity().signInWithCredential(std::move(signInCredential));
    }
  } catch (...) {
    failure = currentExceptionText();
  }
  // Caught here rather than left to the unhandled-error hook: the user is told it did not work.
  if (failure && service) {
    logPrintError(*failure);
    MiscHelper::showSnackbar(tr_(QStringLiteral("signInActivityErrorText")), MiscHelperSnackbarTypes::error);
  }
}
