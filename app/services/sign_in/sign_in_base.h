#pragma once
// An identity provider of the sign-in service: its branded button, its sign-in flow and sign-out.
#include <QString>
#include <qcoro/qcorotask.h>
#include "app_export.h"
#include "services/sign_in/sign_in_account.h"

class QWidget;
class SignInService;

class APP_EXPORT SignInBase {
 public:
  explicit SignInBase(SignInService* service) : signInService(service) {}
  virtual ~SignInBase();

  virtual SignInTypes type() const = 0;
  // The provider's branded button (its dark variant in dark brightness); pressing it runs signIn.
  QWidget* signInButton(QWidget* parent) const;
  // The interactive flow; failures are caught and logged here, never thrown.
  virtual QCoro::Task<> signIn() = 0;
  virtual QCoro::Task<> signOut() = 0;
  // "ERROR -> " and the error, as an error entry.
  void logPrintError(const QString& error) const;

  SignInService* signInService;
};

class APP_EXPORT SignInGoogle : public SignInBase {
 public:
  using SignInBase::SignInBase;
  SignInTypes type() const override { return SignInTypes::google; }
  QCoro::Task<> signIn() override;
  // Disconnects a signed-in Google account, revoking the application's access.
  QCoro::Task<> signOut() override;
};

class APP_EXPORT SignInApple : public SignInBase {
 public:
  static constexpr int nonceLength = 32;
  static const QString nonceAlphabet;  // 64 characters: digits, A-Z without W, a-z, "-", "." and "_"

  using SignInBase::SignInBase;
  SignInTypes type() const override { return SignInTypes::apple; }
  // On iOS the native flow, elsewhere the web flow.
  QCoro::Task<> signIn() override;
  QCoro::Task<> signOut() override { co_return; }

  // 32 characters drawn uniformly from the alphabet by a cryptographically secure generator.
  static QString generateNonce();
  // SHA-256 of the UTF-8 bytes as 64 lower-case hexadecimal digits.
  static QString sha256ofString(const QString& text);
  // Where the web flow returns: the vendor web site and the profile's callback path.
  static QString redirectUri(const QString& websiteUrl, bool voiceProfile);

 private:
  QCoro::Task<> _signInNative();
  QCoro::Task<> _signInWeb();
};
