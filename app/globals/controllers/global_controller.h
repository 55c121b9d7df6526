#pragma once
// The application-wide controller: process-wide values, settings, start-up and the current route.
#include <QFont>
#include <QLocale>
#include <QMap>
#include <QUrl>
#include <chrono>
#include <QObject>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>
#include "app_export.h"
#include "core/json_util.h"
#include "globals/models/app_settings.h"

class QTextDocument;
struct AppProfile;
class AppLogger;
class LoggerOutput;
class KeyValueStore;

struct PackageInfo {
  QString appName;
  QString version;
  QString buildNumber;
};

struct SupportedFont {
  QString name;  // what the font-name properties hold
  QFont style;
};

struct CueMarkerImage {
  QString name;      // what the cue-marker property holds
  QString iconName;  // the Material Design icon
  char32_t codePoint;
};

class APP_EXPORT GlobalController : public QObject {
  Q_OBJECT
 public:
  explicit GlobalController(QObject* parent = nullptr);
  ~GlobalController() override;

  // Set once by the static start, read everywhere.
  static const AppProfile& appProfile();
  static bool hasAppProfile();
  static AppLogger* appLogger();
  static LoggerOutput* loggerOutput();
  static KeyValueStore* settingsStore();
  static bool isStaticallyInitialized();
  static void setAppProfile(std::unique_ptr<AppProfile> profile);
  static void setLoggerOutput(std::unique_ptr<LoggerOutput> output);
  static void setAppLogger(std::unique_ptr<AppLogger> logger);
  static void setSettingsStore(KeyValueStore* store);
  static void resetStaticForTesting();

  // The application documents folder (created when missing).
  static QString documentsFolder();

  // Profile, documents folder, log, font licences, settings store; in that order. A documents
  // folder that cannot be written leaves the run without kept settings, and a notice says so.
  static QCoro::Task<> staticInitialize(QStringList arguments);
  // What the start found that the user must hear of (a folder that cannot be written, settings
  // restored from their backup): translation keys and their values, shown once the first screen is up.
  struct StartupNotice {
    QString key;
    QStringList values;
  };
  static void addStartupNotice(StartupNotice notice);
  static QList<StartupNotice> takeStartupNotices();
  // Whether the settings in a store's contents can be read (no settings at all can).
  static bool storedSettingsReadable(const Json& contents);
  // One licence entry per offered font family, its text read when first asked for.
  static void _registerGoogleFontLicenses();

  QString currentRoute;
  bool developerMode = false;
  int developerTapCount = 0;
  AppSettings appSettings;
  Json diagnostics = Json::object();

  KeyValueStore* storage() const { return settingsStore(); }
  const std::optional<PackageInfo>& packageInfo() const { return _packageInfo; }
  const Json& deviceInfo() const { return _deviceInfo; }
  // Each may be set once; a second assignment throws an error naming the field.
  void setPackageInfo(PackageInfo info);
  void setDeviceInfo(Json info);

  // Replaces appSettings by the stored ones when the store holds them. Settings that cannot be
  // read are logged, kept beside the store in a time-stamped copy, and the defaults stay.
  // Outside the voice profile the stored voice-scroll settings are reset and saved.
  bool loadAppSettingsFromStore();

  // Puts the settings into the store, whose files follow shortly; a write that fails then is
  // shown to the user as an error.
  QCoro::Task<> persistAppSettings(std::optional<bool> performUpdate = std::nullopt);
  // Writes the settings to disk now and waits for it: false, with the error shown, when they
  // could not be written.
  QCoro::Task<bool> saveAppSettingsNow();
  // The error a failed settings write shows; one a while for writes nobody waits for.
  static void reportSettingsWriteFailure(bool awaited);
  QCoro::Task<> resetAppSettings();
  QCoro::Task<> changeTheme(QString themeName, ThemeMode themeMode, bool persist);
  bool isDarkMode() const;
  bool _toBrightnessIsDark(ThemeMode mode) const;

  // Applies a theme to the whole application; set by the theme code (name, dark?).
  using ThemeApplier = std::function<void(const QString& themeName, bool dark)>;
  static void setThemeApplier(ThemeApplier applier);

  static const QList<QPair<QString, QString>>& _googleFontKeys();
  static QList<SupportedFont> supportedFonts();
  static QList<CueMarkerImage> supportedCueMarkerImages();
  // The icon of a cue-marker image, from the Material icon font when present, else drawn.
  static QPixmap renderCueMarkerImage(const QString& name, int size, const QColor& color);
  static QStringList supportedFileExtensions();
  static QCoro::Task<bool> requestStoragePermission();

  // Start-up, run by the splash: answers true when the first screen may open.
  using ProgressCallback = std::function<void(const QString& text, bool showSpinner)>;
  QCoro::Task<bool> initialize(ProgressCallback updateProgress);
  // Asks the web service whether this start may go on; every failure lets it go on.
  QCoro::Task<bool> startupCheck(Json deviceInfo, QString profileMode, ProgressCallback updateProgress,
                                 std::chrono::milliseconds timeout = std::chrono::milliseconds(8000));
  // Opens http and https links with the system's handler; anything else is refused.
  // Tests replace the handler.
  static bool launchUrl(const QString& link);
  using UrlLauncher = std::function<bool(const QUrl&)>;
  static void setUrlLauncherForTesting(UrlLauncher launcher);
  // The locale the interface uses for a stored one: one of the offered languages, else en_US.
  static QLocale interfaceLocale(const SettingsLocale& stored);

  // A text asset that ships enciphered (made at build time with the build's cipher key).
  static QString decipheredAsset(const QString& name);
  QString getDemoDocument() const;
  QString getDecryptedDemoDocumentTemplate() const;
  static const QMap<QString, QString>& demoTemplates(bool voiceProfile);

  // Developer aid: the document's operations and its top-level blocks, written to the log.
  static void dumpQuillDocument(const QTextDocument& document);

 Q_SIGNALS:
  // Views that listen to the controller rebuild.
  void updated();

 private:
  std::optional<PackageInfo> _packageInfo;
  Json _deviceInfo = Json::object();
  bool _deviceInfoSet = false;
  bool _appliedDark = false;
};
