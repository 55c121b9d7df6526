#include "services/sign_in/sign_in_backend.h"

#include <stdexcept>
#include "services/sign_in/sign_in_account.h"

QString signInProviderId(SignInTypes type) {
  // Any value other than google maps to "apple.com".
  return type == SignInTypes::google ? QStringLiteral("google.com") : QStringLiteral("apple.com");
}

GoogleSignInClient::~GoogleSignInClient() = default;
AppleSignInClient::~AppleSignInClient() = default;
SignInBackend::~SignInBackend() = default;

namespace {
// The one reason text shared by every refused attempt.
[[noreturn]] void unavailable() { throw std::runtime_error("Sign-in is not available on this system"); }

class NoIdentityService : public IdentityService {
 public:
  std::optional<SignInUser> currentUser() const override { return std::nullopt; }
  QCoro::Task<std::optional<QString>> idToken() override { co_return std::nullopt; }
  // The co_return after the throwing call makes the body a coroutine, so the exception travels in
  // the task and surfaces where it is awaited.
  QCoro::Task<> signInWithCredential(SignInCredential) override {
    unavailable();
    co_return;
  }
  QCoro::Task<> signOut() override { co_return; }
};

class NoGoogleSignIn : public GoogleSignInClient {
 public:
  QCoro::Task<std::optional<GoogleSignInTokens>> signIn() override {
    unavailable();
    co_return std::nullopt;
  }
  QCoro::Task<bool> isSignedIn() override { co_return false; }
  QCoro::Task<> disconnect() override { co_return; }
};

class NoAppleSignIn : public AppleSignInClient {
 public:
  QCoro::Task<std::optional<AppleIdCredential>> credential(QString) override {
    unavailable();
    co_return std::nullopt;
  }
  QCoro::Task<std::optional<AppleIdCredential>> webCredential(QString, QUrl) override {
    unavailable();
    co_return std::nullopt;
  }
};

class NoSignInBackend : public SignInBackend {
 public:
  bool isPresent() const override { return false; }
  QString platformName() const override { return {}; }
  IdentityService& identity() override { return _identity; }
  GoogleSignInClient& google() override { return _google; }
  AppleSignInClient& apple() override { return _apple; }

 private:
  NoIdentityService _identity;
  NoGoogleSignIn _google;
  NoAppleSignIn _apple;
};
}  // namespace

std::unique_ptr<SignInBackend> SignInBackend::none() { return std::make_unique<NoSignInBackend>(); }
