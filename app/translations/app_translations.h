#pragma once
// The interface texts in English, French and Spanish, looked up by key in the current language.
#include <QLocale>
#include <QString>
#include <QStringList>
#include <optional>
#include "app_export.h"

class APP_EXPORT AppTranslations {
 public:
  AppTranslations() = delete;

  // The text of key in the current language; the key itself when no table holds it.
  static QString translate(const QString& key);
  // Looks key up and fills its "{}" placeholders from left to right, in one pass.
  static QString translate(const QString& key, const QStringList& values);
  // Fills the "{}" placeholders of an already looked-up text.
  static QString fill(const QString& text, const QStringList& values);

  static void setCurrentLocale(const std::optional<QLocale>& locale);
  static std::optional<QLocale> currentLocale();
};

// Short form used across the application.
inline QString tr_(const QString& key) { return AppTranslations::translate(key); }
inline QString tr_(const QString& key, const QStringList& values) { return AppTranslations::translate(key, values); }
