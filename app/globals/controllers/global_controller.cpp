/*
 * Holds the process-wide state of the application and the settings object around it. Static slots
 * keep the profile, log output, logger and settings store; staticInitialize fills them in a fixed
 * order. A GlobalAppContext, installed each time the profile or the logger is set, lets the
 * framework read those slots at every call. Settings are loaded from and written to the store
 * under one key, and failed writes nobody waits for are shown at most once per snackbar span. The
 * rest renders cue-marker icons, deciphers and fills the demo document, and writes rich-text
 * documents to the log.
 */
#include "globals/controllers/global_controller.h"
#include "core/licence_registry.h"
#include "core/utils/misc_helper.h"
#include "core/utils/string_cipher.h"
#include "globals/controllers/build_settings.h"
#include "core/utils/app_fonts.h"
#include "globals/models/rich_text_codec.h"
#include "translations/app_translations.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QStandardPaths>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTemporaryFile>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <stdexcept>
#include "core/app_context.h"
#include "core/clock.h"
#include "core/key_value_store.h"
#include "core/set_once.h"
#include "core/utils/atomic_file.h"
#include "globals/controllers/app_logger.h"
#include "globals/controllers/app_profile.h"

namespace {
// Written through the static setters and read through the static getters; resetStaticForTesting
// clears each of them.
SetOnce<AppProfile> profileSlot("appProfile");
SetOnce<LoggerOutput> outputSlot("loggerOutput");
SetOnce<AppLogger> loggerSlot("appLogger");
// Changed only through setSettingsStore, which refuses to replace one store by another; it stays
// null when staticInitialize cannot load the store.
KeyValueStore* storeSlot = nullptr;
// The link to the current store's writeFailed signal, dropped whenever the store changes.
QMetaObject::Connection storeFailures;
// Compared with the steady clock in reportSettingsWriteFailure to drop repeated errors.
qint64 failureShownAt = 0;  // on the steady clock; 0: never
// Filled during start-up and emptied by takeStartupNotices.
QList<GlobalController::StartupNotice> startupNotices;
// Empty until setThemeApplier; changeTheme skips it while empty.
GlobalController::ThemeApplier themeApplier;

// The single store key under which the whole settings object lives.
const QString appSettingsKey = QStringLiteral("appSettings");

// The framework's view of the running application, read at the moment of each use.
class GlobalAppContext : public AppContext {
 public:
  // Before setAppLogger the base AppContext output is used, so messages logged during start-up are
  // not lost.
  void logDebug(const QString& text) const override {
    if (AppLogger* logger = GlobalController::appLogger()) logger->d(text);
    else AppContext::logDebug(text);
  }
  void logError(const QString& text) const override {
    if (AppLogger* logger = GlobalController::appLogger()) logger->e(text);
    else AppContext::logError(text);
  }
  // Without a logger an expected error is logged as a plain error.
  void logExpectedError(const QString& text) const override {
    if (AppLogger* logger = GlobalController::appLogger()) logger->eExpected(text);
    else AppContext::logError(text);
  }
  // Before a profile is set these give empty strings; apiKeyName gives the base context's default
  // instead.
  QString appTitle() const override { return profile() ? profile()->appTitle : QString(); }
  QString version() const override { return BuildSettings::version(); }
  QString cipherKey() const override { return profile() ? profile()->encryptionKey : QString(); }
  QString apiUrl() const override { return profile() ? profile()->apiUrl : QString(); }
  QString apiKey() const override { return profile() ? profile()->apiKey : QString(); }
  QString apiKeyName() const override { return profile() ? profile()->apiKeyName : AppContext::apiKeyName(); }
  QCoro::Task<bool> requestStoragePermission() const override { return GlobalController::requestStoragePermission(); }

 private:
  // Tests hasAppProfile first, because appProfile throws while no profile is set.
  static const AppProfile* profile() { return GlobalController::hasAppProfile() ? &GlobalController::appProfile() : nullptr; }
};

// One static instance is installed each time; since it reads the slots at every call, values set
// later show up without a new object.
void installAppContext() {
  static const GlobalAppContext context;
  AppContext::install(&context);
}

// Falls back to qWarning while no logger exists.
void logError(const QString& text) {
  if (AppLogger* logger = GlobalController::appLogger()) logger->e(text);
  else qWarning().noquote() << text;
}
}  // namespace

GlobalController::GlobalController(QObject* parent) : QObject(parent) {}
GlobalController::~GlobalController() = default;

const AppProfile& GlobalController::appProfile() {
  // A logic_error rather than a null reference; callers that may run before start-up use
  // hasAppProfile.
  if (!profileSlot.isSet()) throw std::logic_error("appProfile is not set");
  return *profileSlot.get();
}
bool GlobalController::hasAppProfile() { return profileSlot.isSet(); }
AppLogger* GlobalController::appLogger() { return loggerSlot.get(); }
LoggerOutput* GlobalController::loggerOutput() { return outputSlot.get(); }
KeyValueStore* GlobalController::settingsStore() { return storeSlot; }
// Only the profile and the logger are needed; the output and the store may still be missing.
bool GlobalController::isStaticallyInitialized() { return profileSlot.isSet() && loggerSlot.isSet(); }
// The context is installed after the slot is filled, so its first reads already see the new
// profile.
void GlobalController::setAppProfile(std::unique_ptr<AppProfile> profile) {
  profileSlot.set(std::move(profile));
  installAppContext();
}
void GlobalController::setLoggerOutput(std::unique_ptr<LoggerOutput> output) { outputSlot.set(std::move(output)); }
void GlobalController::setAppLogger(std::unique_ptr<AppLogger> logger) {
  loggerSlot.set(std::move(logger));
  installAppContext();
}
// Clearing with null always works, as resetStaticForTesting does; only a second non-null store
// throws.
void GlobalController::setSettingsStore(KeyValueStore* store) {
  if (storeSlot && store) throw std::logic_error("Value already set: storage");
  // The old link is dropped before the pointer changes, so a previous store's failures no longer
  // report.
  QObject::disconnect(storeFailures);
  storeSlot = store;
  // Whoever waits for a write tells the user itself.
  if (store)
    storeFailures = QObject::connect(store, &KeyValueStore::writeFailed, store, [](const QString&, bool awaited) {
      // Awaited failures are reported by saveAppSettingsNow with awaited set, so each failure is
      // shown once.
      if (!awaited) reportSettingsWriteFailure(false);
    });
}

void GlobalController::reportSettingsWriteFailure(bool awaited) {
  // A slider dragged over a folder that cannot be written fails every write: the error is shown
  // again only once the one before it has gone.
  static const Clock clock = steadyClock();
  const qint64 now = clock();
  // A failure nobody waits for within errorSnackbarMs of the last shown one is dropped. An awaited
  // failure is always shown and restarts the span. Example: shown at t, an unawaited failure at t
  // plus half the span is skipped, one after the span is shown.
  if (!awaited && failureShownAt != 0 && now - failureShownAt < MiscHelper::errorSnackbarMs) return;
  failureShownAt = now;
  // Names the folder of the store's file when a store exists, else the documents folder.
  const QString folder = storeSlot ? QFileInfo(storeSlot->mainPath()).absolutePath() : documentsFolder();
  MiscHelper::showSnackbar(tr_(QStringLiteral("settingsErrorSaveFailed"), {QDir::toNativeSeparators(folder)}),
                           MiscHelperSnackbarTypes::error);
}

void GlobalController::resetStaticForTesting() {
  loggerSlot.resetForTesting();
  outputSlot.resetForTesting();
  profileSlot.resetForTesting();
  setSettingsStore(nullptr);
  failureShownAt = 0;
  startupNotices.clear();
}

void GlobalController::addStartupNotice(StartupNotice notice) { startupNotices.append(std::move(notice)); }

// Hands over the notices and leaves the list empty, so each notice is taken once.
QList<GlobalController::StartupNotice> GlobalController::takeStartupNotices() { return std::exchange(startupNotices, {}); }

namespace {
std::optional<QString> storedSettingsText(const Json& contents) {
  const auto it = contents.find(toStd(appSettingsKey));
  if (it == contents.end()) return std::nullopt;
  // A string value is the settings text itself; any other JSON value is turned into its text.
  return it->is_string() ? fromStd(it->get<std::string>()) : dumpJson(*it);
}

// Whether a file can be made in the folder: as the system sees this process, not by permission bits.
bool folderWritable(const QString& folder) {
  // The probe file is removed when it goes out of scope, so a successful check leaves nothing
  // behind.
  QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".write-probe-XXXXXX")));
  return probe.open();
}
}  // namespace

bool GlobalController::storedSettingsReadable(const Json& contents) {
  const std::optional<QString> text = storedSettingsText(contents);
  // A store without settings is accepted: there is nothing to misread.
  if (!text) return true;
  try {
    AppSettings::fromJson(parseJson(*text));
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

QString GlobalController::documentsFolder() { return AppContext::platformDocumentsFolder(); }

QCoro::Task<> GlobalController::staticInitialize(QStringList arguments) {
  // The profile comes first, because the log and store file names below are taken from it.
  setAppProfile(std::make_unique<AppProfile>(AppProfile::initialize(arguments)));
  QString folder;
  try {
    folder = documentsFolder();
  } catch (const std::exception&) {
    // A documents folder that cannot even be made: the run goes on without files of its own.
    folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  }
  // The output is set before the logger, which keeps only a pointer to it from loggerOutput().
  auto output = std::make_unique<LoggerOutput>(QDir(folder).filePath(appProfile().logName));
  output->initialize();
  setLoggerOutput(std::move(output));
  setAppLogger(std::make_unique<AppLogger>(LoggerFilter{}, LoggerPrinter{}, loggerOutput()));
  appLogger()->d("[CONTROL-START] AppLogger Initialized");
  _registerGoogleFontLicenses();
  // The store is still opened when the folder cannot be written; only the notice tells of it.
  const bool writable = QFileInfo(folder).isDir() && folderWritable(folder);
  if (!writable) {
    appLogger()->e(QStringLiteral("The documents folder cannot be written to: ") + folder);
    addStartupNotice({QStringLiteral("startupErrorFolderNotWritable"), {QDir::toNativeSeparators(folder)}});
  }
  // The content check is set before load, so load can judge the contents read from the store's
  // file.
  KeyValueStore* store = KeyValueStore::open(folder, appProfile().storageName);
  store->setContentCheck(&GlobalController::storedSettingsReadable);
  try {
    store->load();
  } catch (const std::exception& e) {
    // A store file that can be neither read nor put aside is never written over: no settings kept.
    appLogger()->e(QStringLiteral("The settings store cannot be used: ") + QString::fromUtf8(e.what()));
    // When the folder was already found unwritable that notice exists, so none is added twice;
    // either way the store is never registered, and persisting settings then writes nothing.
    if (writable) addStartupNotice({QStringLiteral("startupErrorFolderNotWritable"), {QDir::toNativeSeparators(folder)}});
    co_return;
  }
  if (const auto& recovery = store->recovery()) {
    // An empty kept copy is shown as "-".
    const QString copy = recovery->keptCopy.isEmpty() ? QStringLiteral("-") : QDir::toNativeSeparators(recovery->keptCopy);
    appLogger()->e(QStringLiteral("The settings store could not be read; ") +
                   (recovery->fromBackup ? QStringLiteral("restored from its backup") : QStringLiteral("started empty")) +
                   QStringLiteral(". Kept: ") + copy);
    addStartupNotice({recovery->fromBackup ? QStringLiteral("settingsInfoRecoveredFromBackup") : QStringLiteral("settingsInfoReset"),
                      {copy}});
  }
  // Registered only after a successful load, which also links its write failures to the snackbar.
  setSettingsStore(store);
  co_return;
}

void GlobalController::_registerGoogleFontLicenses() {
  for (const auto& font : AppFonts::offeredFonts()) {
    const QString key = font.key;
    // The key is captured by value, so each licence text is read only when asked for.
    LicenceRegistry::instance().add({AppFonts::licencePackageName(key), [key] { return AppFonts::licenceText(key); }});
  }
}

void GlobalController::setPackageInfo(PackageInfo info) {
  // A second call throws instead of replacing the value.
  if (_packageInfo) throw std::logic_error("Value already set: packageInfo");
  _packageInfo = std::move(info);
}

void GlobalController::setDeviceInfo(Json info) {
  if (_deviceInfoSet) throw std::logic_error("Value already set: deviceInfo");
  _deviceInfo = std::move(info);
  _deviceInfoSet = true;
}

// --- settings

bool GlobalController::loadAppSettingsFromStore() {
  // Returns false when there is no store, no stored settings or settings that cannot be read;
  // appSettings then holds the defaults.
  KeyValueStore* store = settingsStore();
  if (!store) return false;
  const std::optional<Json> stored = store->read(appSettingsKey);
  if (!stored) return false;
  const QString text = stored->is_string() ? fromStd(stored->get<std::string>()) : dumpJson(*stored);
  try {
    appSettings = AppSettings::fromJson(parseJson(text));
  } catch (const std::exception& e) {
    // A bad stored value must not stop the start: keep it for inspection and run on the defaults.
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
    // The copy sits beside the store's file: its main path, then ".appSettings-unreadable-", the
    // time stamp and ".json".
    const QString copy = store->mainPath() + QStringLiteral(".appSettings-unreadable-") + stamp + QStringLiteral(".json");
    // AtomicFile::write's result is negated: a false result counts as kept.
    const bool kept = !AtomicFile::write(copy, text.toUtf8());
    logError(QStringLiteral("Stored app settings cannot be read (%1); using the defaults. %2")
                 .arg(QString::fromUtf8(e.what()),
                      kept ? QStringLiteral("The stored text is kept in ") + copy
                           : QStringLiteral("The stored text could not be kept.")));
    addStartupNotice({QStringLiteral("settingsInfoReset"), {kept ? QDir::toNativeSeparators(copy) : QStringLiteral("-")}});
    appSettings = AppSettings();
    return false;
  }
  // Outside the voice profile the voice-scroll part is reset and written back on every load.
  if (appProfile().profileMode != ProfileModes::voice) {
    appSettings.voiceScroll = VoiceScroll();
    store->write(appSettingsKey, toStd(appSettings.toJsonText()));
  }
  return true;
}

QCoro::Task<> GlobalController::persistAppSettings(std::optional<bool> performUpdate) {
  // Only hands the text to the store; a later failure comes back through writeFailed as an
  // unawaited one.
  if (KeyValueStore* store = settingsStore()) store->write(appSettingsKey, toStd(appSettings.toJsonText()));
  // updated is emitted only when asked for; the default sends nothing.
  if (performUpdate.value_or(false)) Q_EMIT updated();
  co_return;
}

QCoro::Task<bool> GlobalController::saveAppSettingsNow() {
  KeyValueStore* store = settingsStore();
  // Without a store there is nothing to write, which counts as success.
  if (!store) co_return true;
  store->write(appSettingsKey, toStd(appSettings.toJsonText()));
  // writeNow answers with an error text, or nothing on success.
  const std::optional<QString> failure = co_await store->writeNow();
  if (failure) reportSettingsWriteFailure(true);
  co_return !failure;
}

QCoro::Task<> GlobalController::resetAppSettings() {
  appSettings = AppSettings();
  // The default language speaks from the next text on, as the start-up applies it.
  AppTranslations::setCurrentLocale(interfaceLocale(appSettings.locale));
  // Written once here; changeTheme below is told not to write again.
  co_await persistAppSettings();
  co_await changeTheme(appSettings.themeName, appSettings.themeMode, false);
}

void GlobalController::setThemeApplier(ThemeApplier applier) { themeApplier = std::move(applier); }

bool GlobalController::_toBrightnessIsDark(ThemeMode mode) const {
  switch (mode) {
    case ThemeMode::light: return false;
    case ThemeMode::dark: return true;
    // Initially false; in system mode the last applied brightness is kept.
    case ThemeMode::system: return _appliedDark;  // the applied theme, not the platform's setting
  }
  return false;
}

bool GlobalController::isDarkMode() const { return _toBrightnessIsDark(appSettings.themeMode); }

QCoro::Task<> GlobalController::changeTheme(QString themeName, ThemeMode themeMode, bool persist) {
  // An unknown theme name becomes "blue".
  appSettings.themeName = themeNameFromText(themeName).value_or(QStringLiteral("blue"));
  appSettings.themeMode = themeMode;
  // Taken before _appliedDark is updated, so system mode keeps the brightness applied last time.
  const bool dark = _toBrightnessIsDark(themeMode);
  if (themeApplier) themeApplier(appSettings.themeName, dark);
  _appliedDark = dark;
  if (persist) co_await persistAppSettings();
  // Sent on every change, after the settings were written when persist is set.
  Q_EMIT updated();
}

QCoro::Task<bool> GlobalController::requestStoragePermission() { co_return true; }

// --- offered fonts, cue markers, extensions

const QList<QPair<QString, QString>>& GlobalController::_googleFontKeys() {
  // Built once, on the first call, from the offered fonts.
  static const QList<QPair<QString, QString>> keys = [] {
    QList<QPair<QString, QString>> list;
    for (const auto& font : AppFonts::offeredFonts()) list.append({font.key, font.displayName});
    return list;
  }();
  return keys;
}

QList<SupportedFont> GlobalController::supportedFonts() {
  QList<SupportedFont> fonts;
  for (const auto& [key, name] : _googleFontKeys()) {
    QFont style;
    // The display name both labels the font and picks its Qt family.
    style.setFamilies({AppFonts::qtFamily(name)});
    fonts.append({name, style});
  }
  return fonts;
}

QList<CueMarkerImage> GlobalController::supportedCueMarkerImages() {
  // The first entry is also what renderCueMarkerImage uses for an unknown name.
  return {
      {QStringLiteral("Play Arrow"), QStringLiteral("play_arrow"), 0xe037},
      {QStringLiteral("Play Circle"), QStringLiteral("play_circle"), 0xe1c4},
      {QStringLiteral("Double Arrow"), QStringLiteral("double_arrow"), 0xea50},
      {QStringLiteral("Forward"), QStringLiteral("forward"), 0xe154},
      {QStringLiteral("Arrow Forward"), QStringLiteral("arrow_forward"), 0xe5c8},
      {QStringLiteral("Chevron Right"), QStringLiteral("chevron_right"), 0xe5cc},
  };
}

namespace {
// The system's Material icon font, loaded once; empty when it is not installed.
QString iconFontFamily() {
  // Worked out once and kept, an empty result included.
  static const QString family = [] {
    const QString path =
        QStringLiteral("/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf");
    // Without a QGuiApplication no font can be added, so the icons are drawn instead.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()) || !QFile::exists(path)) return QString();
    const int id = QFontDatabase::addApplicationFont(path);
    const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
    return families.isEmpty() ? QString() : families.first();
  }();
  return family;
}

// Simple stand-ins for the icons, drawn in a 24 x 24 box like the icon font's glyphs.
QPainterPath fallbackShape(const QString& iconName) {
  // Anything not matched below, chevron_right and unknown names alike, gets the chevron shape.
  QPainterPath p;
  if (iconName == QLatin1String("play_arrow")) {
    p.addPolygon(QPolygonF({{8, 5}, {19, 12}, {8, 19}}));
  } else if (iconName == QLatin1String("play_circle")) {
    p.addEllipse(QPointF(12, 12), 10, 10);
    p.addPolygon(QPolygonF({{10, 7.5}, {16, 12}, {10, 16.5}}));
  } else if (iconName == QLatin1String("double_arrow")) {
    p.addPolygon(QPolygonF({{3, 5}, {7, 5}, {13, 12}, {7, 19}, {3, 19}, {9, 12}}));
    p.addPolygon(QPolygonF({{10, 5}, {14, 5}, {20, 12}, {14, 19}, {10, 19}, {16, 12}}));
  } else if (iconName == QLatin1String("forward")) {
    p.addPolygon(QPolygonF({{4, 9}, {12, 9}, {12, 4}, {20, 12}, {12, 20}, {12, 15}, {4, 15}}));
  } else if (iconName == QLatin1String("arrow_forward")) {
    p.addPolygon(QPolygonF({{4, 11}, {16.2, 11}, {10.6, 5.4}, {12, 4}, {20, 12}, {12, 20}, {10.6, 18.6},
                            {16.2, 13}, {4, 13}}));
  } else {
    p.addPolygon(QPolygonF({{8.6, 7.4}, {10, 6}, {16, 12}, {10, 18}, {8.6, 16.6}, {13.2, 12}}));
  }
  // With odd-even filling the triangle inside the play_circle ring is cut out of the disc.
  p.setFillRule(Qt::OddEvenFill);
  return p;
}
}  // namespace

QPixmap GlobalController::renderCueMarkerImage(const QString& name, int size, const QColor& color) {
  QList<CueMarkerImage> images = supportedCueMarkerImages();
  // The loop keeps the last entry with the given name; without a match the first entry stays.
  CueMarkerImage image = images.first();
  for (const CueMarkerImage& candidate : images)
    if (candidate.name == name) image = candidate;
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  const QString family = iconFontFamily();
  if (!family.isEmpty()) {
    QFont font(family);
    font.setPixelSize(size);
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(QRect(0, 0, size, size), Qt::AlignCenter, QString::fromUcs4(&image.codePoint, 1));
  } else {
    // Scales the 24-unit shapes to the pixmap: a size of 48 doubles each coordinate.
    painter.scale(size / 24.0, size / 24.0);
    painter.fillPath(fallbackShape(image.iconName), color);
  }
  return pixmap;
}

QStringList GlobalController::supportedFileExtensions() {
  return {QStringLiteral("kvnd"), QStringLiteral("rtf"), QStringLiteral("txt"), QStringLiteral("docx")};
}

// --- demo document

QString GlobalController::decipheredAsset(const QString& name) {
  // Read from the application's resources; a missing asset throws runtime_error instead of giving
  // empty text.
  QFile file(QStringLiteral(":/lib/app/assets/data/") + name + QStringLiteral(".enc"));
  if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("Missing asset: " + toStd(name));
  // Enciphered when the application was built, so with the build's own key.
  return StringCipher::decrypt(QString::fromLatin1(file.readAll()), StringCipher::keyFromBase64(BuildSettings::cipherKey()));
}

const QMap<QString, QString>& GlobalController::demoTemplates(bool voiceProfile) {
  // Language key to the template's enciphered asset, one map per kind of profile.
  static const QMap<QString, QString> others{
      {QStringLiteral("en_US"), QStringLiteral("demo-template.kvnd")},
      {QStringLiteral("fr_FR"), QStringLiteral("demo-template-fr_FR.kvnd")},
      {QStringLiteral("es_ES"), QStringLiteral("demo-template-es_ES.kvnd")},
  };
  static const QMap<QString, QString> voice{
      {QStringLiteral("en_US"), QStringLiteral("demo-template-voice.kvnd")},
      {QStringLiteral("fr_FR"), QStringLiteral("demo-template-voice-fr_FR.kvnd")},
      {QStringLiteral("es_ES"), QStringLiteral("demo-template-voice-es_ES.kvnd")},
  };
  return voiceProfile ? voice : others;
}

QString GlobalController::getDecryptedDemoDocumentTemplate() const {
  const bool voice = hasAppProfile() && appProfile().profileMode == ProfileModes::voice;
  const QMap<QString, QString>& templates = demoTemplates(voice);
  const QString language = AppTranslations::getLanguageKey(appSettings.locale.toQLocale());
  // A language without its own template gets the en_US one, which both maps hold.
  return decipheredAsset(templates.value(language, templates.value(QStringLiteral("en_US"))));
}

QString GlobalController::getDemoDocument() const {
  // Without a profile or package information the placeholders are replaced by empty text.
  const QString title = hasAppProfile() ? appProfile().appTitle : QString();
  const QString version = _packageInfo ? _packageInfo->version : QString();
  QString doc = getDecryptedDemoDocumentTemplate();
  // Placeholders go into JSON strings, so what replaces them is escaped as JSON string content.
  auto escaped = [](const QString& value) {
    const QString quoted = dumpJson(Json(toStd(value)));
    return quoted.mid(1, quoted.size() - 2);
  };
  doc.replace(QStringLiteral("[APPTITLEUCASE]"), escaped(title.toUpper()));
  doc.replace(QStringLiteral("[APPTITLE]"), escaped(title));
  doc.replace(QStringLiteral("[VERSION]"), escaped(version));
  doc.replace(QStringLiteral("[APPDOCUMENTEXTENSION]"), QStringLiteral("kvnd"));
  return doc;
}

// --- developer aid

void GlobalController::dumpQuillDocument(const QTextDocument& document) {
  AppLogger* logger = appLogger();
  // Without a logger nothing is converted or written.
  if (!logger) return;
  const Json operations = RichTextCodec::toOperations(document);
  logger->d(QStringLiteral("===== Delta JSON: ====="));
  logger->d(QStringLiteral("\n") +
            fromStd(operations.dump(2, ' ', false, Json::error_handler_t::replace)));
  // Top-level nodes: each line of text, and each frame (table, framed block) as one node.
  QStringList nodes;
  for (auto it = document.rootFrame()->begin(); !it.atEnd(); ++it) {
    if (QTextFrame* frame = it.currentFrame()) {
      const QTextCursor first = frame->firstCursorPosition();
      const QTextCursor last = frame->lastCursorPosition();
      QTextCursor span(first);
      // Selects from the frame's first to its last cursor position, so the node shows all text
      // inside the frame.
      span.setPosition(last.position(), QTextCursor::KeepAnchor);
      // Paragraph separators are turned into line breaks so the frame's lines read as lines.
      nodes << QStringLiteral("Block -> ") + span.selection().toPlainText().replace(QChar::ParagraphSeparator, u'\n');
    } else {
      const QTextBlock block = it.currentBlock();
      // The added character marks where the line ends.
      QString text = QStringLiteral("Line -> ") + block.text() + QStringLiteral("\u23CE");
      const QString attributes = block.blockFormat().stringProperty(RichTextCodec::lineAttributesProperty);
      // Line attributes are added only when there are some; an empty object is left out.
      if (!attributes.isEmpty() && attributes != QLatin1String("{}")) text += u' ' + attributes;
      nodes << text;
    }
  }
  logger->d(QStringLiteral("===== Document Root childCount: %1 =====").arg(nodes.size()));
  for (int i = 0; i < nodes.size(); ++i) logger->d(QStringLiteral("%1 -> ").arg(i) + nodes[i]);
}
