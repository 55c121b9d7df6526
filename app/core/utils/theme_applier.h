#pragma once
// Turns a built theme into the application's palette, style and style sheet, and applies them.
#include <QPalette>
#include <QString>
#include "app_export.h"
#include "core/values/app_theme_data.h"

class QApplication;

class APP_EXPORT ThemeApplier {
 public:
  ThemeApplier() = delete;

  static QPalette palette(const AppThemeData& theme);
  static QString styleSheet(const AppThemeData& theme);
  // The colour for accents drawn on the page background (selected tabs, group titles).
  static QColor accent(const AppThemeData& theme);

  // Applies the theme to every widget of the application and makes it the current theme.
  static void apply(const AppThemeData& theme, QApplication* application = nullptr);
  // Whether a theme has been applied to the application yet.
  static bool isApplied();
};
