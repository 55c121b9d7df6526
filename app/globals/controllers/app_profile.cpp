/*
 * Turns the build's configured values into one AppProfile. The profile setting picks one of three
 * modes, and each mode has its own title, storage, log, logo, licence and change-log file names. A
 * development API address is rewritten for mobile emulators. initialize gathers the inputs from
 * BuildSettings and the clock and hands them to build, which reads nothing itself, so build can be
 * called with any Inputs.
 */
#include "globals/controllers/app_profile.h"

#include <QDate>
#include <stdexcept>
#include "globals/controllers/build_settings.h"

QString profileModeName(ProfileModes mode) {
  switch (mode) {
    case ProfileModes::main: return QStringLiteral("main");
    case ProfileModes::remote: return QStringLiteral("remote");
    case ProfileModes::voice: return QStringLiteral("voice");
  }
  // Reached only for a value outside the three enumerators; it then reads as main, which is also
  // what profileModeFromName gives for unknown text.
  return QStringLiteral("main");
}

// Tries each mode's name in turn, so "Remote" and "REMOTE" both give remote; no match, an empty
// text included, falls through to main.
ProfileModes profileModeFromName(const QString& name) {
  for (ProfileModes m : {ProfileModes::main, ProfileModes::remote, ProfileModes::voice})
    if (name.compare(profileModeName(m), Qt::CaseInsensitive) == 0) return m;
  return ProfileModes::main;
}

QString AppProfile::rewriteApiUrl(const QString& apiUrl, bool isAndroid, bool isIOS, const Json& deviceInfo) {
  // An address without a localhost host is returned untouched, whatever the platform.
  if (!apiUrl.contains(QStringLiteral("//localhost"))) return apiUrl;
  // Only a boolean true under isPhysicalDevice counts. A missing key, a string "true" or a
  // deviceInfo that is not an object leaves the device treated as an emulator.
  const bool physical = deviceInfo.is_object() && deviceInfo.contains("isPhysicalDevice") &&
                        deviceInfo["isPhysicalDevice"].is_boolean() && deviceInfo["isPhysicalDevice"].get<bool>();
  if (physical) return apiUrl;
  QString url = apiUrl;
  if (isAndroid) {
    url.replace(QStringLiteral("https://localhost:8001"), QStringLiteral("http://10.0.2.2:8000"));
    url.replace(QStringLiteral("http://localhost:8000"), QStringLiteral("http://10.0.2.2:8000"));
  } else if (isIOS) {
    url.replace(QStringLiteral("https://localhost:8001"), QStringLiteral("http://localhost:8000"));
  }
  return url;
}

AppProfile AppProfile::build(const Inputs& in, const QStringList& arguments) {
  AppProfile p;
  // An unknown setting silently gives main, so the switch below always fills the names of one of
  // the three modes.
  p.profileMode = profileModeFromName(in.profileSetting);
  p.apiUrl = rewriteApiUrl(in.apiUrl, in.isAndroid, in.isIOS, in.deviceInfo);
  p.apiKey = in.apiKey;
  p.encryptionKey = in.encryptionKey;
  p.email = in.email;
  p.arguments = arguments;
  // Flags start empty on every build; nothing here adds to them.
  p.flags = {};
  p.appLegalese = QStringLiteral("\u00a9 %1 %2").arg(in.year).arg(in.legalMaker);
  switch (p.profileMode) {
    case ProfileModes::main:
      p.appTitle = QStringLiteral("Kestrivane");
      p.storageName = QStringLiteral(".kestrivane.db");
      p.logName = QStringLiteral(".kestrivane.log");
      p.logoSplashName = QStringLiteral("logo-splash.svg");
      p.logoName = QStringLiteral("logo-512.png");
      p.logoBwName = QStringLiteral("logo-512-bw.png");
      p.eulaName = QStringLiteral("eula.md");
      p.changeLogName = QStringLiteral("changelog.md");
      break;
    case ProfileModes::remote:
      p.appTitle = QStringLiteral("Kestrivane Remote");
      p.storageName = QStringLiteral(".kestrivaneremote.db");
      p.logName = QStringLiteral(".kestrivaneremote.log");
      p.logoSplashName = QStringLiteral("logo-splash-remote.svg");
      p.logoName = QStringLiteral("logo-remote-512.png");
      p.logoBwName = QStringLiteral("logo-remote-512-bw.png");
      p.eulaName = QStringLiteral("eula-remote.md");
      p.changeLogName = QStringLiteral("changelog-remote.md");
      break;
    case ProfileModes::voice:
      p.appTitle = QStringLiteral("Kestrivane Voice");
      p.storageName = QStringLiteral(".kestrivanevoice.db");
      p.logName = QStringLiteral(".kestrivanevoice.log");
      p.logoSplashName = QStringLiteral("logo-splash-voice.svg");
      p.logoName = QStringLiteral("logo-voice-512.png");
      p.logoBwName = QStringLiteral("logo-voice-512-bw.png");
      p.eulaName = QStringLiteral("eula-voice.md");
      p.changeLogName = QStringLiteral("changelog-voice.md");
      break;
  }
  return p;
}

AppProfile AppProfile::initialize(const QStringList& arguments) {
  Inputs in;
  in.profileSetting = BuildSettings::profile();
  in.apiUrl = BuildSettings::apiUrl();
  in.apiKey = BuildSettings::apiKey();
  in.encryptionKey = BuildSettings::cipherKey();
  in.email = BuildSettings::email();
  in.legalMaker = BuildSettings::legalMaker();
  // Only the year comes from the clock. isAndroid, isIOS and deviceInfo keep their defaults, so
  // rewriteApiUrl returns the address unchanged here.
  in.year = QDate::currentDate().year();
  // Desktop builds: the emulator rewrite applies to mobile systems only.
  return build(in, arguments);
}

Json AppProfile::toJson() const {
  // The two lists are stored as the text of a JSON array inside a string value, not as JSON
  // arrays.
  auto listText = [](const QStringList& list) {
    Json arr = Json::array();
    for (const auto& s : list) arr.push_back(toStd(s));
    return dumpJsonStd(arr);
  };
  // apiKey, encryptionKey and appLegalese are not written; apiKeyName is.
  Json j = Json::object();
  j["profileMode"] = toStd(profileModeName(profileMode));
  j["apiUrl"] = toStd(apiUrl);
  j["apiKeyName"] = toStd(apiKeyName);
  j["email"] = toStd(email);
  j["logName"] = toStd(logName);
  j["storageName"] = toStd(storageName);
  j["arguments"] = listText(arguments);
  j["logoSplashName"] = toStd(logoSplashName);
  j["routeAfterSplash"] = toStd(routeAfterSplash);
  j["logoName"] = toStd(logoName);
  j["logoBwName"] = toStd(logoBwName);
  j["appTitle"] = toStd(appTitle);
  j["eulaName"] = toStd(eulaName);
  j["changeLogName"] = toStd(changeLogName);
  j["flags"] = listText(flags);
  return j;
}
