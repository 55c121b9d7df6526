#pragma once
// The constants of the running build profile, built once at start.
#include <QString>
#include <QStringList>
#include "app_export.h"
#include "core/json_util.h"

enum class ProfileModes { main, remote, voice };

APP_EXPORT QString profileModeName(ProfileModes mode);
// Compared without regard to case; an empty or unknown text is main.
APP_EXPORT ProfileModes profileModeFromName(const QString& name);

struct APP_EXPORT AppProfile {
  ProfileModes profileMode = ProfileModes::main;
  QString apiUrl;
  QString apiKey;
  QString apiKeyName = QStringLiteral("ApiKey");
  QString encryptionKey;
  QString email;
  QString logName;
  QString storageName;
  QStringList arguments;
  QString logoSplashName;
  QString routeAfterSplash = QStringLiteral("/editor");
  QString logoName;
  QString logoBwName;
  QString appTitle;
  QString eulaName;
  QString changeLogName;
  QStringList flags;
  QString appLegalese;

  // Reads the device information and builds the profile of this build.
  static AppProfile initialize(const QStringList& arguments);

  // The pure part: a profile for the given setting, secrets and device.
  struct Inputs {
    QString profileSetting;
    QString apiUrl;
    QString apiKey;
    QString encryptionKey;
    QString email;
    QString legalMaker;
    int year = 2026;
    bool isAndroid = false;
    bool isIOS = false;
    Json deviceInfo = Json::object();
  };
  static AppProfile build(const Inputs& inputs, const QStringList& arguments);
  // The emulator rewrite of a development address on mobile systems.
  static QString rewriteApiUrl(const QString& apiUrl, bool isAndroid, bool isIOS, const Json& deviceInfo);

  // Without the two key fields.
  Json toJson() const;
};
