/*
 * Converts theme names and brightness to and from their stored text; parsing tries the same five
 * spellings that writing produces, so any name written reads back.
 */
#include "core/values/app_theme_name.h"

const QList<AppThemeName>& allAppThemeNames() {
  static const QList<AppThemeName> names{AppThemeName::blue, AppThemeName::red, AppThemeName::purple,
                                         AppThemeName::green, AppThemeName::yellow};
  return names;
}

QString appThemeNameToString(AppThemeName name) {
  switch (name) {
    case AppThemeName::blue: return QStringLiteral("blue");
    case AppThemeName::red: return QStringLiteral("red");
    case AppThemeName::purple: return QStringLiteral("purple");
    case AppThemeName::green: return QStringLiteral("green");
    case AppThemeName::yellow: return QStringLiteral("yellow");
  }
  // Reached only for a value outside the five enumerators, such as one cast from an integer; it
  // falls back to blue.
  return QStringLiteral("blue");
}

std::optional<AppThemeName> appThemeNameFromString(const QString& text) {
  for (AppThemeName name : allAppThemeNames())
    if (text.compare(appThemeNameToString(name), Qt::CaseInsensitive) == 0) return name;
  return std::nullopt;
}

QString brightnessToString(Brightness brightness) {
  return brightness == Brightness::dark ? QStringLiteral("dark") : QStringLiteral("light");
}
