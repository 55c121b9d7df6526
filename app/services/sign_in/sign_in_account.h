#pragma once
// The signed-in account as the screens show it, and the two identity providers.
#include <QString>
#include <optional>
#include "app_export.h"

enum class SignInTypes { google, apple };

// The identity service's name of a provider: "google.com" or "apple.com".
APP_EXPORT QString signInProviderId(SignInTypes type);

struct APP_EXPORT SignInAccount {
  static inline const QString anonymous = QStringLiteral("[Anonymous]");

  QString uid;
  QString displayName;  // anonymous when the service has none
  QString email;        // anonymous when the service has none
  std::optional<QString> photoUrl;
};
