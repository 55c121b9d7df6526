#include "translations/app_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <memory>

namespace {
std::optional<QLocale>& localeSlot() {
  static std::optional<QLocale> locale = QLocale(QLocale::English, QLocale::UnitedStates);
  return locale;
}

// Qt's own texts (the file dialog's labels and buttons, the text fields' menus) come from Qt's
// catalogue for the language; English is Qt's own and needs none.
void switchQtCatalogue(const std::optional<QLocale>& locale) {
  static std::unique_ptr<QTranslator> installed;
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return;
  if (installed) {
    QCoreApplication::removeTranslator(installed.get());
    installed.reset();
  }
  if (!locale || locale->language() == QLocale::English) return;
  auto catalogue = std::make_unique<QTranslator>();
  if (!catalogue->load(*locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    return;
  QCoreApplication::installTranslator(catalogue.get());
  installed = std::move(catalogue);
}

const TranslationTable* tableFor(const QString& languageKey) {
  for (const auto& [key, table] : AppTranslations::translations())
    if (key == languageKey) return table;
  return nullptr;
}
}  // namespace

const QList<std::pair<QString, QString>>& AppTranslations::availableLanguages() {
  static const QList<std::pair<QString, QString>> languages{
      {QStringLiteral("en_US"), QStringLiteral("English")},
      {QStringLiteral("fr_FR"), QStringLiteral("French")},
      {QStringLiteral("es_ES"), QStringLiteral("Spanish")},
  };
  return languages;
}

const QList<std::pair<QString, const TranslationTable*>>& AppTranslations::translations() {
  static const QList<std::pair<QString, const TranslationTable*>> tables{
      {QStringLiteral("en_US"), &enUs()},
      {QStringLiteral("fr_FR"), &frFR()},
      {QStringLiteral("es_ES"), &esES()},
  };
  return tables;
}

QString AppTranslations::translate(const QString& key) { return lookup(key, localeSlot()); }

QString AppTranslations::translate(const QString& key, const QStringList& values) {
  return fill(translate(key), values);
}

QString AppTranslations::lookup(const QString& key, const std::optional<QLocale>& locale) {
  if (!locale) return key;
  const QString languageKey = getLanguageKey(*locale);
  if (const TranslationTable* table = tableFor(languageKey))
    if (const QString* text = table->find(key)) return *text;
  // A regional variant without its own table (fr_CA) reads the table of its language.
  const QString languagePrefix = QLocale::languageToCode(locale->language()) + QLatin1Char('_');
  for (const auto& [tableKey, table] : translations()) {
    if (!tableKey.startsWith(languagePrefix)) continue;
    if (const QString* text = table->find(key)) return *text;
  }
  return key;
}

QString AppTranslations::fill(const QString& text, const QStringList& values) {
  // One pass: a value that itself holds "{}" is copied as it stands, never filled again.
  QString out;
  qsizetype from = 0;
  int next = 0;
  while (true) {
    const qsizetype at = text.indexOf(QStringLiteral("{}"), from);
    if (at < 0 || next >= values.size()) break;
    out += text.mid(from, at - from);
    out += values.at(next++);
    from = at + 2;
  }
  out += text.mid(from);
  return out;
}

void AppTranslations::setCurrentLocale(const std::optional<QLocale>& locale) {
  const bool changed = localeSlot() != locale;
  localeSlot() = locale;
  if (changed) switchQtCatalogue(locale);
  // Numbers, dates, sizes and the type database's names (a file dialog's list) follow the
  // interface language too, not only the texts.
  if (locale) QLocale::setDefault(*locale);
}
std::optional<QLocale> AppTranslations::currentLocale() { return localeSlot(); }

QString AppTranslations::getLanguageKey(const QLocale& locale) {
  return QLocale::languageToCode(locale.language()) + QLatin1Char('_') + QLocale::territoryToCode(locale.territory());
}

QString AppTranslations::getLanguageName(const QLocale& locale) {
  const QString languageKey = getLanguageKey(locale);
  for (const auto& [key, name] : availableLanguages())
    if (key == languageKey) return name;
  // The stored locale comes from the settings file, which may have been edited by hand.
  return getLanguageName(QLocale(QLocale::English, QLocale::UnitedStates));
}

QLocale AppTranslations::getLocale(const QString& languageKey) {
  const QStringList parts = languageKey.split(QLatin1Char('_'));
  const QLocale fallback(QLocale::English, QLocale::UnitedStates);
  if (parts.size() != 2) return fallback;
  const QLocale::Language language = QLocale::codeToLanguage(parts.at(0));
  const QLocale::Territory territory = QLocale::codeToTerritory(parts.at(1));
  if (language == QLocale::AnyLanguage || territory == QLocale::AnyTerritory) return fallback;
  return QLocale(language, territory);
}
