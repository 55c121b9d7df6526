/*
 * Implements the sign-in interfaces with public fields that tests set before a call and read after
 * it. FakeIdentityService keeps the current user and emits userChanged on each change, and signing
 * in with a credential sets a fixed user. The Google and Apple clients return whatever next holds,
 * or throw when fail is set. FakeSignInBackend owns one of each and hands out references to them,
 * so a test configures the members directly. googleUser and appleUser build users with one
 * provider entry each.
 */
#pragma once
// Identity services for tests: a user that the test sets, and scripted Google and Apple answers.
#include <functional>
#include <stdexcept>
#include "services/sign_in/sign_in_backend.h"

namespace TestSupport {

class FakeIdentityService : public IdentityService {
 public:
  std::optional<SignInUser> user;
  // The token is returned only while a user is set; otherwise idToken gives nullopt.
  std::optional<QString> token = QStringLiteral("id-token-1");
  // Every credential is recorded, including refused ones, because the append happens before the
  // refusal throws.
  QList<SignInCredential> credentials;
  bool refuseSignIn = false;
  bool refuseSignOut = false;
  // signOuts counts every call, including refused ones.
  int signOuts = 0;

  void setUser(std::optional<SignInUser> next) {
    user = std::move(next);
    // userChanged is emitted on every set, even when the user stays the same.
    Q_EMIT userChanged();
  }
  std::optional<SignInUser> currentUser() const override { return user; }
  QCoro::Task<std::optional<QString>> idToken() override { co_return user ? token : std::nullopt; }
  QCoro::Task<> signInWithCredential(SignInCredential credential) override {
    credentials << credential;
    if (refuseSignIn) throw std::runtime_error("credential refused");
    // The new user's provider list holds the credential's providerId, so a test can tell which
    // provider signed in.
    setUser(SignInUser{QStringLiteral("uid-1"), QStringLiteral("Ada Lovelace"), QStringLiteral("ada@example.test"), std::nullopt,
                       {{credential.providerId, QStringLiteral("provider-uid")}}});
    co_return;
  }
  QCoro::Task<> signOut() override {
    ++signOuts;
    if (refuseSignOut) throw std::runtime_error("sign-out refused");
    // A refused sign-out throws before the user is cleared, so the user stays signed in.
    setUser(std::nullopt);
    co_return;
  }
};

class FakeGoogleSignIn : public GoogleSignInClient {
 public:
  std::optional<GoogleSignInTokens> next;
  bool fail = false;
  bool signedIn = false;
  int disconnects = 0;

  QCoro::Task<std::optional<GoogleSignInTokens>> signIn() override {
    // With fail set, the call throws before signedIn can change.
    if (fail) throw std::runtime_error("play services missing");
    // signedIn becomes true only when tokens are returned; an empty next leaves it unchanged.
    if (next) signedIn = true;
    co_return next;
  }
  QCoro::Task<bool> isSignedIn() override { co_return signedIn; }
  QCoro::Task<> disconnect() override {
    ++disconnects;
    signedIn = false;
    co_return;
  }
};

class FakeAppleSignIn : public AppleSignInClient {
 public:
  std::optional<AppleIdCredential> next;
  bool fail = false;
  QString hashedNonce;
  QString clientId;
  QUrl redirectUri;

  QCoro::Task<std::optional<AppleIdCredential>> credential(QString nonceHash) override {
    // The hashed nonce is recorded before the fail check, so a test can inspect it even for a
    // failed call.
    hashedNonce = nonceHash;
    if (fail) throw std::runtime_error("authorization failed");
    co_return next;
  }
  QCoro::Task<std::optional<AppleIdCredential>> webCredential(QString id, QUrl redirect) override {
    // The client id and redirect are recorded before the fail check, like the nonce above.
    clientId = id;
    redirectUri = redirect;
    if (fail) throw std::runtime_error("web authentication failed");
    co_return next;
  }
};

class FakeSignInBackend : public SignInBackend {
 public:
  // The platform defaults to "android", and a test can reassign it to take the other platform's
  // path.
  QString platform = QStringLiteral("android");
  FakeIdentityService identityService;
  FakeGoogleSignIn googleClient;
  FakeAppleSignIn appleClient;

  // This always reports true, so code under test always takes the backend as present.
  bool isPresent() const override { return true; }
  QString platformName() const override { return platform; }
  IdentityService& identity() override { return identityService; }
  GoogleSignInClient& google() override { return googleClient; }
  AppleSignInClient& apple() override { return appleClient; }
};

inline SignInUser googleUser(std::optional<QString> name = QStringLiteral("Ada Lovelace"),
                             std::optional<QString> email = QStringLiteral("ada@example.test")) {
  // Name and email are optional, so a test can pass nullopt to model a provider that leaves them
  // out. The uid matches the user that signInWithCredential sets.
  return SignInUser{QStringLiteral("uid-1"), name, email, std::nullopt,
                    {{QStringLiteral("google.com"), QStringLiteral("g-1")}}};
}

inline SignInUser appleUser() {
  // The uid differs from the Google user's, so the two users stay distinct.
  return SignInUser{QStringLiteral("uid-2"), QStringLiteral("Grace Hopper"), QStringLiteral("grace@example.test"), std::nullopt,
                    {{QStringLiteral("apple.com"), QStringLiteral("a-1")}}};
}

}  // namespace TestSupport
