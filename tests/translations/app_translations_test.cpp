/*
 * Checks the application's translation tables and its lookup. The English, French and Spanish
 * tables must list the same keys in the same order, with matching line breaks and "{}"
 * placeholders. Lookup must follow the current locale and show the key itself when nothing
 * matches. fill must substitute placeholders, and language keys, locales and display names must
 * convert back and forth. setCurrentLocale changes process-wide state, including the default
 * QLocale, so the fixture puts English back around every test.
 */
#include <gtest/gtest.h>
#include "translations/app_translations.h"

namespace {
// The leading space is part of the key. The English table holds a text under this exact string,
// while its trimmed form is unknown and shows as itself (see LookupFollowsTheLocale).
const QString kNoVoiceLanguage = QStringLiteral(" voiceScrollRecognitionTestNoVoiceLanguage");

// Builds a QLocale from a name such as "fr_CA"; QLocale parses the name itself.
QLocale locale(const char* name) { return QLocale(QString::fromLatin1(name)); }

// Every test starts and ends in English, as the application does.
class AppTranslationsTest : public ::testing::Test {
 protected:
  void SetUp() override { AppTranslations::setCurrentLocale(locale("en_US")); }
  // Resetting here as well keeps a test that changed the locale, or stopped at a failed ASSERT,
  // from leaking its language into the next test.
  void TearDown() override { AppTranslations::setCurrentLocale(locale("en_US")); }
};
}  // namespace

TEST_F(AppTranslationsTest, TablesShareKeysOrderPlaceholdersAndLineBreaks) {
  const TranslationTable& english = AppTranslations::enUs();
  // The shared list of 317 keys, then the few of this application's own.
  ASSERT_GE(english.size(), 317);
  // The count of distinct keys equals the size only when no key appears twice in the English
  // table.
  EXPECT_EQ(english.distinctKeys(), english.size());
  for (const TranslationTable* other : {&AppTranslations::frFR(), &AppTranslations::esES()}) {
    // Equal sizes plus the same key at each index make the tables parallel: position i names one
    // message in every language.
    ASSERT_EQ(other->size(), english.size());
    for (qsizetype i = 0; i < english.size(); ++i) {
      const auto& [key, text] = english.entries().at(i);
      const auto& [otherKey, otherText] = other->entries().at(i);
      ASSERT_EQ(otherKey, key) << "at " << i;
      EXPECT_FALSE(otherText.isEmpty()) << key.toStdString();
      // The number of line breaks must match, so a two-line English message stays two lines in
      // every translation.
      EXPECT_EQ(otherText.count(QLatin1Char('\n')), text.count(QLatin1Char('\n'))) << key.toStdString();
      // Only this message drops the file name outside English.
      const qsizetype expected = key == QStringLiteral("fileDialogErrorDoesNotExist") ? 0 : text.count(QStringLiteral("{}"));
      // A key whose English text has one "{}" needs exactly one in each translation;
      // fileDialogErrorDoesNotExist instead needs zero.
      EXPECT_EQ(otherText.count(QStringLiteral("{}")), expected) << key.toStdString();
    }
  }
  // The English text of the exception keeps its single placeholder, so the zero expected above is
  // a real difference from English.
  EXPECT_EQ(english.find(QStringLiteral("fileDialogErrorDoesNotExist"))->count(QStringLiteral("{}")), 1);
}

TEST_F(AppTranslationsTest, TranslationsCoverEveryOfferedLanguageInOrder) {
  const auto& languages = AppTranslations::availableLanguages();
  const auto& tables = AppTranslations::translations();
  ASSERT_EQ(languages.size(), 3);
  ASSERT_EQ(tables.size(), languages.size());
  // The translations list is ordered like availableLanguages, compared by locale key at each
  // index.
  for (qsizetype i = 0; i < languages.size(); ++i) EXPECT_EQ(tables.at(i).first, languages.at(i).first);
  EXPECT_EQ(languages.at(0), std::make_pair(QStringLiteral("en_US"), QStringLiteral("English")));
  EXPECT_EQ(languages.at(1), std::make_pair(QStringLiteral("fr_FR"), QStringLiteral("French")));
  EXPECT_EQ(languages.at(2), std::make_pair(QStringLiteral("es_ES"), QStringLiteral("Spanish")));
}

TEST_F(AppTranslationsTest, LookupFollowsTheLocale) {
  // Read straight from the English table, this becomes the expected text for the key with the
  // leading space.
  const QString noVoice = *AppTranslations::enUs().find(kNoVoiceLanguage);
  struct Case {
    const char* locale;
    QString key;
    QString expected;
  };
  // Each case gives a locale, a key and the expected text. fr_CA reads the fr_FR table, de_DE has
  // no table and shows the key, and "EDITORSAVE" shows that key matching is case-sensitive.
  const Case cases[] = {
      {"en_US", QStringLiteral("ok"), QStringLiteral("OK")},
      {"fr_FR", QStringLiteral("ok"), QStringLiteral("D'ACCORD")},
      {"es_ES", QStringLiteral("ok"), QStringLiteral("DE ACUERDO")},
      {"fr_FR", QStringLiteral("editorSave"), *AppTranslations::frFR().find(QStringLiteral("editorSave"))},
      // Regional variants without a table of their own read their language's table.
      {"fr_CA", QStringLiteral("editorSave"), *AppTranslations::frFR().find(QStringLiteral("editorSave"))},
      {"es_MX", QStringLiteral("cancel"), QStringLiteral("Cancelar")},
      {"en_GB", QStringLiteral("cancel"), QStringLiteral("Cancel")},
      // No fallback language: an unoffered language or an unknown key shows the key.
      {"de_DE", QStringLiteral("editorSave"), QStringLiteral("editorSave")},
      {"fr_FR", QStringLiteral("Any text at all"), QStringLiteral("Any text at all")},
      {"en_US", QStringLiteral("EDITORSAVE"), QStringLiteral("EDITORSAVE")},
      {"en_US", kNoVoiceLanguage, noVoice},
      {"en_US", kNoVoiceLanguage.trimmed(), kNoVoiceLanguage.trimmed()},
      {"en_US", QStringLiteral(" actionAssignmentContentTagAddMediaHelperText"),
       QStringLiteral("Events can be selected manually from the menu above, or try using the Remote Control device to "
                      "detect the pressed keys.")},
  };
  EXPECT_EQ(noVoice, QStringLiteral("Please activate one of the downloaded Voice Language first"));
  EXPECT_NE(noVoice, kNoVoiceLanguage);
  for (const Case& c : cases) {
    AppTranslations::setCurrentLocale(locale(c.locale));
    // tr_ reads the locale set just above, while lookup takes it as an argument; both paths must
    // give the same text.
    EXPECT_EQ(tr_(c.key), c.expected) << c.locale << " " << c.key.toStdString();
    EXPECT_EQ(AppTranslations::lookup(c.key, locale(c.locale)), c.expected) << c.locale;
  }
}

TEST_F(AppTranslationsTest, WithoutLocaleEveryKeyShowsAsItself) {
  // With no locale at all, tr_ returns the key unchanged, and any values given for placeholders
  // are not inserted into it.
  AppTranslations::setCurrentLocale(std::nullopt);
  EXPECT_FALSE(AppTranslations::currentLocale().has_value());
  EXPECT_EQ(tr_(QStringLiteral("editorSave")), QStringLiteral("editorSave"));
  EXPECT_EQ(tr_(QStringLiteral("editorFileLocationTooltip"), {QStringLiteral("x")}),
            QStringLiteral("editorFileLocationTooltip"));
}

TEST_F(AppTranslationsTest, FillReplacesPlaceholdersLeftToRightInOnePass) {
  EXPECT_EQ(tr_(QStringLiteral("actionAssignmentContentChipConfirmRemove"),
                {QStringLiteral("Space"), QStringLiteral("Scroll Up")}),
            QStringLiteral("Removing Space from Scroll Up, continue?"));
  // A value holding "{}" is inserted as it stands and the next value goes to the next placeholder.
  EXPECT_EQ(AppTranslations::fill(QStringLiteral("a {} b {} c"), {QStringLiteral("{}"), QStringLiteral("2")}),
            QStringLiteral("a {} b 2 c"));
  // With fewer values than placeholders the extra "{}" stays in the text; in the next line an
  // extra value is simply ignored.
  EXPECT_EQ(AppTranslations::fill(QStringLiteral("{} and {}"), {QStringLiteral("1")}), QStringLiteral("1 and {}"));
  EXPECT_EQ(AppTranslations::fill(QStringLiteral("none"), {QStringLiteral("1")}), QStringLiteral("none"));

  AppTranslations::setCurrentLocale(locale("fr_FR"));
  // The French text for this key has no placeholder, so the file name is dropped and the result
  // equals the table entry.
  EXPECT_EQ(tr_(QStringLiteral("fileDialogErrorDoesNotExist"), {QStringLiteral("a.kvnd")}),
            *AppTranslations::frFR().find(QStringLiteral("fileDialogErrorDoesNotExist")));
}

TEST_F(AppTranslationsTest, LanguageKeysAndLocalesRoundTrip) {
  for (const auto& [key, name] : AppTranslations::availableLanguages()) {
    const QLocale made = AppTranslations::getLocale(key);
    // getLocale and getLanguageKey must round-trip each offered key, and the name must match the
    // one availableLanguages gives.
    EXPECT_EQ(AppTranslations::getLanguageKey(made), key);
    EXPECT_EQ(AppTranslations::getLanguageName(made), name);
  }
  // Display names are the same whatever the interface language.
  for (const char* current : {"en_US", "fr_FR", "es_ES"}) {
    AppTranslations::setCurrentLocale(locale(current));
    EXPECT_EQ(AppTranslations::getLanguageName(AppTranslations::getLocale(QStringLiteral("es_ES"))),
              QStringLiteral("Spanish"));
  }
  // fr_CA has no table, yet its key is reported as fr_CA rather than mapped to fr_FR.
  EXPECT_EQ(AppTranslations::getLanguageKey(QLocale(QLocale::French, QLocale::Canada)), QStringLiteral("fr_CA"));
  EXPECT_EQ(AppTranslations::getLanguageKey(AppTranslations::getLocale(QStringLiteral("fr_CA"))), QStringLiteral("fr_CA"));
}

TEST_F(AppTranslationsTest, MalformedOrUnofferedLocalesFallBackToEnglish) {
  // Each of these becomes a locale whose key is en_US: empty, language only, a hyphen, an unknown
  // pair, extra parts, a lone underscore, an odd region.
  for (const char* key : {"", "en", "fr-FR", "xx_YY", "fr_FR_extra", "_", "fr_ZZ9"})
    EXPECT_EQ(AppTranslations::getLanguageKey(AppTranslations::getLocale(QString::fromLatin1(key))),
              QStringLiteral("en_US"))
        << key;
  // Display names of languages without a table, and of the C locale, come out as English.
  EXPECT_EQ(AppTranslations::getLanguageName(QLocale(QLocale::German, QLocale::Germany)), QStringLiteral("English"));
  EXPECT_EQ(AppTranslations::getLanguageName(QLocale::c()), QStringLiteral("English"));
}

// Numbers, dates and the type database's names (what a file dialog's list shows) are read in the
// default locale: it follows the interface language.
TEST_F(AppTranslationsTest, TheDefaultLocaleFollowsTheInterfaceLanguage) {
  for (const char* name : {"fr_FR", "es_ES", "en_US"}) {
    AppTranslations::setCurrentLocale(locale(name));
    // setCurrentLocale also sets the default QLocale, so QLocale().name() reports the same name.
    EXPECT_EQ(QLocale().name(), QString::fromLatin1(name));
  }
  AppTranslations::setCurrentLocale(locale("fr_FR"));
  // Formatting with the default locale must match an explicitly French locale once French is
  // current.
  EXPECT_EQ(QLocale().toString(1234.5, 'f', 1), QLocale(QLocale::French, QLocale::France).toString(1234.5, 'f', 1));
}
