/*
 * Declares the proxy style, which paints and measures from its own copy of the theme.
 */
#pragma once
// The application's widget style: Fusion, with check boxes and radio buttons in the theme's toggle colours.
#include <QProxyStyle>
#include "app_export.h"
#include "core/values/app_theme_data.h"

class APP_EXPORT AppStyle : public QProxyStyle {
  Q_OBJECT
 public:
  explicit AppStyle(const AppThemeData& theme);

  // Only the copy changes: what is already on screen shows the new theme only when it is painted
  // again.
  void setTheme(const AppThemeData& theme) { _theme = theme; }
  const AppThemeData& theme() const { return _theme; }

  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
  int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                  const QWidget* widget = nullptr) const override;
  int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                QStyleHintReturn* returnData = nullptr) const override;

 private:
  void _drawCheckBox(const QStyleOption* option, QPainter* painter) const;
  void _drawRadioButton(const QStyleOption* option, QPainter* painter) const;

  // Held by value, so the theme passed to the constructor or setTheme need not outlive the style.
  AppThemeData _theme;
};
