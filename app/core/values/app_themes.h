#pragma once
// The five colour themes: their base colours and the theme built from them for every screen.
#include <QColor>
#include <QMap>
#include "app_export.h"
#include "core/values/app_theme_data.h"
#include "core/values/app_theme_name.h"
#include "core/values/material_color.h"

class APP_EXPORT AppThemes {
 public:
  AppThemes() = delete;

  static AppThemeData getThemeData(AppThemeName themeName = AppThemeName::blue,
                                   Brightness brightness = Brightness::light);
  static QColor getBaseColor(AppThemeName themeName, AppThemeColorType colorType);

  // Colour of large titles drawn on the primary colour in the applied theme (white when it gives none).
  static QColor getPrimaryTextColor();
  static QColor getPrimaryTextColor(const AppThemeData& theme);
  // Black when the primary text colour is light (relative luminance above 0.5), otherwise white.
  static QColor getInvertPrimaryTextColor();
  static QColor getInvertPrimaryTextColor(const AppThemeData& theme);

  // Text for a colour of the given luminance: black above 0.5, white at or below.
  static QColor _invertForLuminance(double luminance);
  // WCAG relative luminance of a colour (alpha ignored).
  static double relativeLuminance(const QColor& color);

  // The theme currently applied to the application (blue, light until one is applied).
  static const AppThemeData& currentTheme();
  static void setCurrentTheme(const AppThemeData& theme);

  static MaterialColor _createMaterialColor(const QColor& color);
  static const QMap<AppThemeName, QMap<AppThemeColorType, QColor>>& _baseColors();
};
