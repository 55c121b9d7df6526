#pragma once
// Account sign-in: the observable signed-in account, the Google and Apple providers, the activity
// reports and account deletion at the vendor's web service, and the Apple refresh token, kept as a
// secret. On the desktop the backend has no identity services: the service stays signed out.
#include <QObject>
#include <QPointer>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include "app_export.h"
#include "core/json_util.h"
#include "services/sign_in/sign_in_account.h"

class AppLogger;
struct ApiResponse;
class GlobalController;
class SecretStore;
class SignInBackend;
class SignInBase;

class APP_EXPORT SignInService : public QObject {
  Q_OBJECT
 public:
  static inline const QString refreshTokenKey = QStringLiteral("refreshToken");

  // With the desktop's backend and the default secret store.
  explicit SignInService(AppLogger* logger, QObject* parent = nullptr);
  // secrets: none opens the default secret store when the token is first used.
  SignInService(AppLogger* logger, std::unique_ptr<SignInBackend> backend, std::unique_ptr<SecretStore> secrets,
                QObject* parent = nullptr);
  ~SignInService() override;

  // Initialised over identity services: the drawer then offers sign-in and the account.
  bool isAvailable() const;
  const std::optional<SignInAccount>& account() const { return _account; }
  GlobalController* globalController() const { return _globalController; }
  SignInBackend& backend() const { return *_backend; }
  AppLogger* logger() const { return _logger; }

  // Subscribes to the identity service's user changes and registers google, then apple. Throws
  // on a second call (the controller is set once).
  QCoro::Task<> initialize();
  // Throws std::out_of_range for a type that is not registered.
  SignInBase& provider(SignInTypes type) const;
  const std::map<SignInTypes, std::unique_ptr<SignInBase>>& providers() const { return _providers; }

  // Reports "signin", "signout" or "accountDeleted"; a failure is only logged.
  QCoro::Task<> activity(QString lastActivity);
  // Reports first (while the user still exists), forgets the token, then signs out. False, with
  // the sign-in error shown, when the identity service refuses.
  QCoro::Task<bool> signOut(bool accountDeleted = false);
  // True once the web service deleted the account; the token and the settings are then reset.
  QCoro::Task<bool> deleteAccount();
  QCoro::Task<std::optional<Json>> getSignInInfoApple();
  QCoro::Task<bool> persistRefreshTokenApple(QString authorizationCode);
  // None clears it. The token is a secret: it is never logged and never kept in the clear.
  QCoro::Task<> setRefreshToken(std::optional<QString> token);
  QCoro::Task<std::optional<QString>> getRefreshToken();

  // The vendor web site the Apple web flow returns to (a build setting).
  const QString& websiteUrl() const { return _websiteUrl; }
  void setWebsiteUrl(QString url) { _websiteUrl = std::move(url); }

  // "ios" or "android"; throws "Unsupported Platform" elsewhere.
  QString _platformName() const;
  // "google.com" or "apple.com" by the current user's first matching identity; none otherwise.
  std::optional<QString> _currentSignInType() const;

 Q_SIGNALS:
  void accountChanged();

 private:
  void _onUserChanged();
  SecretStore& _secrets();
  GlobalController* _global() const;
  QString _profileName() const;
  // Posts body; answers the failure's text, or none once onAnswer took the answer (it may throw).
  QCoro::Task<std::optional<QString>> _post(Json body, QString endpoint,
                                            std::function<void(const ApiResponse&)> onAnswer = {});

  AppLogger* _logger;
  std::unique_ptr<SignInBackend> _backend;
  std::unique_ptr<SecretStore> _secretStore;
  std::map<SignInTypes, std::unique_ptr<SignInBase>> _providers;
  std::optional<SignInAccount> _account;
  GlobalController* _globalController = nullptr;
  QMetaObject::Connection _subscription;
  QString _websiteUrl;
  bool _initialized = false;
};
