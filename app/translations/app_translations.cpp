#include "translations/app_translations.h"

namespace {
std::optional<QLocale>& localeSlot() {
  static std::optional<QLocale> locale = QLocale(QLocale::English, QLocale::UnitedStates);
  return locale;
}
}  // namespace

QString AppTranslations::translate(const QString& key) { return key; }

QString AppTranslations::translate(const QString& key, const QStringList& values) {
  return fill(translate(key), values);
}

QString AppTranslations::fill(const QString& text, const QStringList& values) {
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

void AppTranslations::setCurrentLocale(const std::optional<QLocale>& locale) { localeSlot() = locale; }
std::optional<QLocale> AppTranslations::currentLocale() { return localeSlot(); }
