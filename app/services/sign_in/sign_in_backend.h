#pragma once
// What the sign-in service needs from a system's identity services: the authentication service,
// Google Sign-In and Sign in with Apple. A mobile layer plugs its own in; the desktop has none.
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include "app_export.h"

struct SignInProviderInfo {
  QString providerId;  // "google.com", "apple.com"
  QString uid;
};

// The authentication service's user.
struct SignInUser {
  QString uid;
  std::optional<QString> displayName;
  std::optional<QString> email;
  std::optional<QString> photoUrl;
  QList<SignInProviderInfo> providerData;  // the linked identities, in order
};

struct SignInCredential {
  QString providerId;
  QString idToken;
  QString accessToken;
  QString rawNonce;
};

struct GoogleSignInTokens {
  QString accessToken;
  QString idToken;
};

struct AppleIdCredential {
  QString authorizationCode;
  QString identityToken;
};

// The authentication service; it keeps its user between runs.
class APP_EXPORT IdentityService : public QObject {
  Q_OBJECT
 public:
  virtual std::optional<SignInUser> currentUser() const = 0;
  // The current user's ID token, which the web service checks; none without a user.
  virtual QCoro::Task<std::optional<QString>> idToken() = 0;
  // Each throws with the reason when the service refuses.
  virtual QCoro::Task<> signInWithCredential(SignInCredential credential) = 0;
  virtual QCoro::Task<> signOut() = 0;

 Q_SIGNALS:
  // On every sign-in, sign-out and change of the user.
  void userChanged();
};

class APP_EXPORT GoogleSignInClient {
 public:
  virtual ~GoogleSignInClient();
  // The interactive sign-in with the standard option and no extra scopes; none when cancelled.
  virtual QCoro::Task<std::optional<GoogleSignInTokens>> signIn() = 0;
  virtual QCoro::Task<bool> isSignedIn() = 0;
  // Revokes the application's access.
  virtual QCoro::Task<> disconnect() = 0;
};

class APP_EXPORT AppleSignInClient {
 public:
  virtual ~AppleSignInClient();
  // Scopes e-mail and full name; none when the user cancelled. On iOS, with the nonce's digest.
  virtual QCoro::Task<std::optional<AppleIdCredential>> credential(QString hashedNonce) = 0;
  // Elsewhere, through Apple's web authentication.
  virtual QCoro::Task<std::optional<AppleIdCredential>> webCredential(QString clientId, QUrl redirectUri) = 0;
};

class APP_EXPORT SignInBackend {
 public:
  virtual ~SignInBackend();
  // False for the desktop's backend: nobody can sign in, the drawer offers nothing.
  virtual bool isPresent() const = 0;
  // "ios" or "android"; empty on systems without identity services.
  virtual QString platformName() const = 0;
  virtual IdentityService& identity() = 0;
  virtual GoogleSignInClient& google() = 0;
  virtual AppleSignInClient& apple() = 0;

  // The desktop's: no user ever, and every sign-in attempt fails with a plain reason.
  static std::unique_ptr<SignInBackend> none();
};
