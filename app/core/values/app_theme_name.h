#pragma once
// The five colour themes and the three base colours of each, with their stored names.
#include <QString>
#include <QStringList>
#include <optional>
#include "app_export.h"

enum class AppThemeName { blue, red, purple, green, yellow };

enum class AppThemeColorType { normal, light, dark };

// The brightness a theme is built for.
enum class Brightness { light, dark };

// Every theme in its fixed order.
APP_EXPORT const QList<AppThemeName>& allAppThemeNames();
// The bare value name ("blue"); also the translation key of the theme's label.
APP_EXPORT QString appThemeNameToString(AppThemeName name);
// Matches a stored name without regard to case; none when nothing matches.
APP_EXPORT std::optional<AppThemeName> appThemeNameFromString(const QString& text);
APP_EXPORT QString brightnessToString(Brightness brightness);
