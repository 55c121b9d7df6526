#pragma once
// The interface texts in English, French and Spanish, looked up by key in the current language.
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include "app_export.h"
#include "translations/translation_table.h"

class APP_EXPORT AppTranslations {
 public:
  AppTranslations() = delete;

  // Language key ("en_US") to display name, in the order the settings screen offers them.
  static const QList<std::pair<QString, QString>>& availableLanguages();
  // Language key to its table, in the same order.
  static const QList<std::pair<QString, const TranslationTable*>>& translations();
  static const TranslationTable& enUs();
  static const TranslationTable& frFR();
  static const TranslationTable& esES();

  // The text of key in the current language; the key itself when no table holds it.
  static QString translate(const QString& key);
  // Looks key up and fills its "{}" placeholders from left to right, in one pass.
  static QString translate(const QString& key, const QStringList& values);
  // The text of key for locale: its own table, else a table of the same language, else the key.
  static QString lookup(const QString& key, const std::optional<QLocale>& locale);
  // Fills the "{}" placeholders of an already looked-up text.
  static QString fill(const QString& text, const QStringList& values);

  static void setCurrentLocale(const std::optional<QLocale>& locale);
  static std::optional<QLocale> currentLocale();

  // Canonical language and country codes joined by "_", as stored in the settings.
  static QString getLanguageKey(const QLocale& locale);
  // Display name of the locale's language; English for a language that is not offered.
  static QString getLanguageName(const QLocale& locale);
  // The locale of a language key; en_US when the key is not "language_COUNTRY".
  static QLocale getLocale(const QString& languageKey);
};

// Short form used across the application.
inline QString tr_(const QString& key) { return AppTranslations::translate(key); }
inline QString tr_(const QString& key, const QStringList& values) { return AppTranslations::translate(key, values); }
