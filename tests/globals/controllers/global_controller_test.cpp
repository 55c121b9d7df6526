/*
 * Tests the global controller against a real key-value store in a temporary folder. Each test
 * first calls start, which resets the static state and installs a profile for the chosen mode. It
 * also installs a store, optionally seeded with settings text, and a controller made afterward
 * reads from that store. The tests cover loading, setting aside and resetting settings, theme
 * changes and the interface language on reset, and values that may be set only once. They also
 * cover the fixed lists of extensions, fonts and cue marker images, the demo document per language
 * and profile, and the debug dump of a rich-text document.
 */
#include "globals/controllers/global_controller.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>
#include "core/key_value_store.h"
#include <QTextDocument>
#include "globals/controllers/app_logger.h"
#include "globals/controllers/app_profile.h"
#include "globals/models/rich_text_codec.h"
#include "translations/app_translations.h"

namespace {
class GlobalControllerTest : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  std::unique_ptr<KeyValueStore> store;

  // Static state is reset first, so the profile and store set here replace those of an earlier
  // call in the same test, which the looped tests rely on.
  void start(ProfileModes mode, const std::optional<std::string>& storedSettings) {
    GlobalController::resetStaticForTesting();
    AppProfile::Inputs inputs;
    inputs.profileSetting = profileModeName(mode);
    GlobalController::setAppProfile(std::make_unique<AppProfile>(AppProfile::build(inputs, {})));
    store = std::make_unique<KeyValueStore>(dir.path(), QStringLiteral("store"));
    store->load();
    // The seed text is written under appSettings and flushed before the store is handed to the
    // controller.
    if (storedSettings) {
      store->write(QStringLiteral("appSettings"), *storedSettings);
      store->flushPending();
    }
    GlobalController::setSettingsStore(store.get());
  }
  void TearDown() override { GlobalController::resetStaticForTesting(); }
  // Reads the stored appSettings value as a string; the value must exist when this is called.
  std::string storedSettings() const { return store->read(QStringLiteral("appSettings"))->get<std::string>(); }
};
}  // namespace

TEST_F(GlobalControllerTest, StoredSettingsReplaceTheDefaults) {
  // In the voice profile the stored voice-scroll model id survives loading, along with the theme.
  start(ProfileModes::voice, R"({"themeMode":"dark","voiceScroll":{"modelId":"SRSModel-en-1"}})");
  GlobalController controller;
  EXPECT_TRUE(controller.loadAppSettingsFromStore());
  EXPECT_EQ(controller.appSettings.themeMode, ThemeMode::dark);
  EXPECT_EQ(controller.appSettings.voiceScroll.modelId, QStringLiteral("SRSModel-en-1"));
}

TEST_F(GlobalControllerTest, OutsideTheVoiceProfileStoredVoiceScrollIsReset) {
  start(ProfileModes::main, R"({"voiceScroll":{"modelId":"SRSModel-en-1"}})");
  GlobalController controller;
  EXPECT_TRUE(controller.loadAppSettingsFromStore());
  // Outside the voice profile the model id is cleared and the cleared settings are written back,
  // so the store then equals the controller's settings text.
  EXPECT_FALSE(controller.appSettings.voiceScroll.modelId.has_value());
  EXPECT_EQ(storedSettings(), controller.appSettings.toJsonText().toStdString());
}

TEST_F(GlobalControllerTest, UnreadableSettingsAreKeptAsideAndTheDefaultsUsed) {
  // Four stored values that the settings reader refuses, one of them not JSON at all. Each runs in
  // a freshly emptied folder, so only its own kept copy is counted.
  for (const std::string& bad : {std::string(R"({"actionAssignments":{"fly":[]}})"), std::string(R"({"locale":"en"})"),
                                 std::string(R"({"eulaAccepted":1})"), std::string("{not json")}) {
    SCOPED_TRACE(bad);
    QDir(dir.path()).removeRecursively();
    QDir().mkpath(dir.path());
    start(ProfileModes::main, bad);
    GlobalController controller;
    // Setting a non-default theme first shows that a failed load replaces the controller's
    // settings with the defaults rather than leaving them as they were.
    controller.appSettings.themeMode = ThemeMode::dark;
    EXPECT_FALSE(controller.loadAppSettingsFromStore());
    EXPECT_EQ(controller.appSettings.toJsonText(), AppSettings().toJsonText());
    // Exactly one copy, whose name contains appSettings-unreadable-, must hold the refused text
    // byte for byte.
    const QStringList copies = QDir(dir.path()).entryList({QStringLiteral("*appSettings-unreadable-*")}, QDir::Files | QDir::Hidden);
    ASSERT_EQ(copies.size(), 1);
    QFile copy(dir.filePath(copies.first()));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll().toStdString(), bad);
  }
}

TEST_F(GlobalControllerTest, PersistAndResetWriteTheWholeSettings) {
  start(ProfileModes::main, std::nullopt);
  GlobalController controller;
  QString applied;
  // The applier records what would be applied, so the test sees the theme name and its darkness
  // without a real interface.
  GlobalController::setThemeApplier([&](const QString& name, bool dark) { applied = name + (dark ? " dark" : " light"); });
  QCoro::waitFor(controller.changeTheme(QStringLiteral("green"), ThemeMode::dark, true));
  EXPECT_EQ(applied, QStringLiteral("green dark"));
  EXPECT_TRUE(controller.isDarkMode());
  controller.appSettings.themeMode = ThemeMode::system;
  // In system mode, darkness comes from the last applied theme, which was dark.
  EXPECT_TRUE(controller.isDarkMode());  // system follows the applied theme
  QCoro::waitFor(controller.persistAppSettings());
  EXPECT_EQ(storedSettings(), controller.appSettings.toJsonText().toStdString());

  // Reset applies the default theme, blue and light, and stores the default settings text.
  QCoro::waitFor(controller.resetAppSettings());
  EXPECT_EQ(applied, QStringLiteral("blue light"));
  EXPECT_EQ(storedSettings(), AppSettings().toJsonText().toStdString());
  // The applier is static, so it is cleared here to keep this lambda, which captures a local, from
  // outliving the test.
  GlobalController::setThemeApplier(nullptr);
}

// After an account deletion the settings go back to their defaults, and the interface speaks their
// language again at once, not only after the next start.
TEST_F(GlobalControllerTest, AResetAppliesTheDefaultInterfaceLanguageAgain) {
  start(ProfileModes::main, std::nullopt);
  GlobalController controller;
  controller.appSettings.locale = SettingsLocale::fromString(QStringLiteral("fr_FR"));
  // French must be in effect before the reset, which the translation of cancel confirms.
  AppTranslations::setCurrentLocale(GlobalController::interfaceLocale(controller.appSettings.locale));
  ASSERT_EQ(tr_(QStringLiteral("cancel")), QStringLiteral("Annuler"));
  QCoro::waitFor(controller.resetAppSettings());
  // The reset switches the current translation at once to the interface locale of the default
  // settings.
  EXPECT_EQ(AppTranslations::currentLocale(), GlobalController::interfaceLocale(AppSettings().locale));
  EXPECT_EQ(tr_(QStringLiteral("cancel")), QStringLiteral("Cancel"));
  // Clearing the current locale keeps later tests from inheriting it.
  AppTranslations::setCurrentLocale(std::nullopt);
}

TEST_F(GlobalControllerTest, SetOnceValuesAndLists) {
  start(ProfileModes::main, std::nullopt);
  GlobalController controller;
  controller.setPackageInfo({QStringLiteral("Kestrivane"), QStringLiteral("1.2.3"), QStringLiteral("45")});
  // A second call to either setter throws std::logic_error, even with different or empty values.
  EXPECT_THROW(controller.setPackageInfo({}), std::logic_error);
  controller.setDeviceInfo(Json::object());
  EXPECT_THROW(controller.setDeviceInfo(Json::object()), std::logic_error);

  EXPECT_EQ(GlobalController::supportedFileExtensions(),
            QStringList({QStringLiteral("kvnd"), QStringLiteral("rtf"), QStringLiteral("txt"), QStringLiteral("docx")}));
  ASSERT_EQ(GlobalController::supportedFonts().size(), 12);
  EXPECT_EQ(GlobalController::supportedFonts().at(4).name, QStringLiteral("Noto Sans"));
  const QList<CueMarkerImage> images = GlobalController::supportedCueMarkerImages();
  ASSERT_EQ(images.size(), 6);
  EXPECT_EQ(images.first().name, QStringLiteral("Play Arrow"));
  EXPECT_EQ(images.last().name, QStringLiteral("Chevron Right"));
  for (const CueMarkerImage& image : images) {
    const QImage picture = GlobalController::renderCueMarkerImage(image.name, 48, Qt::green).toImage();
    int painted = 0;
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 48; ++x) painted += qAlpha(picture.pixel(x, y)) > 0;
    // Each image rendered at 48 by 48 pixels must have paint in more than 48 * 48 / 20 = 115
    // pixels, about 5 percent, so an empty or nearly empty image fails.
    EXPECT_GT(painted, 48 * 48 / 20) << image.name.toStdString();
  }
}

TEST_F(GlobalControllerTest, DemoDocumentComesInTheUserLanguageWithItsPlaceholdersFilled) {
  struct Case { ProfileModes profile; const char* language; const char* country; QString versionLine, saveLine, voiceLine; };
  // German, and French for Canada, have no template of their own and get English text. The voice
  // profile adds a line about following the voice, and the other cases' documents must not contain
  // the word voice.
  const Case cases[] = {
      {ProfileModes::main, "en", "US", " version 1.2.3", "as a kvnd file", {}},
      {ProfileModes::main, "fr", "FR", " version 1.2.3", "dans un fichier kvnd", {}},
      {ProfileModes::main, "es", "ES", " versión 1.2.3", "como archivo kvnd", {}},
      {ProfileModes::remote, "de", "DE", " version 1.2.3", "as a kvnd file", {}},  // no German template
      {ProfileModes::main, "fr", "CA", " version 1.2.3", "as a kvnd file", {}},    // only fr_FR has one
      {ProfileModes::voice, "fr", "FR", " version 1.2.3", "dans un fichier kvnd", "suit votre voix"},
      {ProfileModes::voice, "es", "ES", " versión 1.2.3", "como archivo kvnd", "seguirá su voz"},
      {ProfileModes::voice, "en", "US", " version 1.2.3", "as a kvnd file", "follows your voice"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.language) + "_" + c.country + " " + profileModeName(c.profile).toStdString());
    start(c.profile, std::nullopt);
    GlobalController controller;
    controller.setPackageInfo({QStringLiteral("Kestrivane"), QStringLiteral("1.2.3"), QStringLiteral("45")});
    controller.appSettings.locale = SettingsLocale{QString::fromLatin1(c.language), QString::fromLatin1(c.country)};
    // The document is JSON text with every placeholder replaced, including the upper-cased title
    // followed by the version line.
    const QString doc = controller.getDemoDocument();
    for (const char* placeholder : {"[APPTITLE]", "[APPTITLEUCASE]", "[VERSION]", "[APPDOCUMENTEXTENSION]"})
      EXPECT_FALSE(doc.contains(QLatin1String(placeholder))) << placeholder;
    const Json json = parseJson(doc);
    EXPECT_EQ(json["activeScriptIndex"], 0);
    const QString title = GlobalController::appProfile().appTitle;
    EXPECT_TRUE(doc.contains(title.toUpper() + c.versionLine));
    EXPECT_TRUE(doc.contains(c.saveLine));
    if (!c.voiceLine.isEmpty()) EXPECT_TRUE(doc.contains(c.voiceLine));
    else EXPECT_FALSE(doc.contains(QStringLiteral("voice")));
    EXPECT_EQ(json["properties"]["levelName"], "Document");
    EXPECT_EQ(json["scripts"][0]["properties"]["levelName"], "Script");
  }
}

TEST_F(GlobalControllerTest, DumpQuillDocumentLogsTheOperationsAndEachTopLevelLine) {
  start(ProfileModes::main, std::nullopt);
  auto output = std::make_unique<LoggerOutput>(dir.filePath(QStringLiteral("dump.log")));
  output->initialize();
  GlobalController::setLoggerOutput(std::move(output));
  // The logger writes through the output installed just before, so the dump lands in dump.log.
  GlobalController::setAppLogger(std::make_unique<AppLogger>(LoggerFilter{}, LoggerPrinter{}, GlobalController::loggerOutput()));
  const Json ops = parseJson(std::string(R"([{"insert":"Title"},{"insert":"\n","attributes":{"align":"center"}},{"insert":"Body\n"}])"));
  const auto document = RichTextCodec::toDocument(ops);
  GlobalController::dumpQuillDocument(*document);
  QFile file(dir.filePath(QStringLiteral("dump.log")));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  QStringList lines;
  // Entry lines lose their label and time; the lines an entry's own line breaks make stay as written.
  QByteArrayList raw = file.readAll().split('\n');
  // Splitting on the final newline leaves an empty last element, which is dropped here.
  raw.removeLast();
  for (const QByteArray& line : raw) {
    const QString text = QString::fromUtf8(line);
    // Lines with a debug label keep only the text after the first " - ". Other lines continue an
    // entry and stay as written.
    lines << (text.startsWith(QStringLiteral("[D] ")) ? text.section(QStringLiteral(" - "), 1) : text);
  }
  ASSERT_GE(lines.size(), 5);
  EXPECT_EQ(lines.first(), QStringLiteral("===== Delta JSON: ====="));
  const qsizetype count = lines.indexOf(QStringLiteral("===== Document Root childCount: 2 ====="));
  ASSERT_GT(count, 1);
  // A line break, then the operations indented by two blanks.
  EXPECT_EQ(lines[1], QString());
  // The logged operations, indented by two blanks, must parse back to the same operations.
  EXPECT_EQ(parseJson(lines.mid(2, count - 2).join(u'\n')), ops);
  EXPECT_TRUE(lines.contains(QStringLiteral("  {")));
  // After the header, each top-level line is listed as index, kind and text, and the first also
  // shows its center alignment.
  EXPECT_TRUE(lines[count + 1].startsWith(QStringLiteral("0 -> Line -> Title")));
  EXPECT_TRUE(lines[count + 1].contains(QStringLiteral("center")));
  EXPECT_TRUE(lines[count + 2].startsWith(QStringLiteral("1 -> Line -> Body")));
}
