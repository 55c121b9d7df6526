/*
 * Builds a theme from a name's base colours: the normal colour becomes a ten-shade swatch whose
 * shade 500 is the primary, the light colour is the secondary, text on both is picked by
 * luminance, and brightness picks the neutral colours. The theme in use lives in one
 * function-local static that starts as the default theme and is replaced by setCurrentTheme; the
 * argument-free text-colour helpers read it.
 */
#include "core/values/app_themes.h"

#include <cmath>
#include <cstdlib>
#include "core/utils/platform_helper.h"

namespace {
// QColor::fromRgba reads the value as alpha, red, green, blue from the top byte down, so each
// table colour carries its own opacity.
QColor argb(QRgb value) { return QColor::fromRgba(value); }

// Light or dark by the contrast rule the style uses to pick text for a fill colour.
bool isLightColor(const QColor& color) {
  const double luminance = AppThemes::relativeLuminance(color);
  // This comes down to a luminance above about 0.337 (the square root of 0.15, less 0.05): white
  // at 1 gives 1.1025 and is light, black at 0 gives 0.0025 and is dark.
  return (luminance + 0.05) * (luminance + 0.05) > 0.15;
}

QColor contrastText(const QColor& fill) { return isLightColor(fill) ? argb(0xDD000000) : argb(0xFFFFFFFF); }

AppThemeData& currentSlot() {
  // Built from the default blue, light theme on first use, so currentTheme returns a complete
  // theme before any is applied.
  static AppThemeData theme = AppThemes::getThemeData();
  return theme;
}
}  // namespace

const QMap<AppThemeName, QMap<AppThemeColorType, QColor>>& AppThemes::_baseColors() {
  using T = AppThemeColorType;
  static const QMap<AppThemeName, QMap<AppThemeColorType, QColor>> table{
      {AppThemeName::blue, {{T::normal, argb(0xFF2465DF)}, {T::light, argb(0xFF45A5F3)}, {T::dark, argb(0xFF2765A8)}}},
      {AppThemeName::red, {{T::normal, argb(0xFF8C1C5B)}, {T::light, argb(0xFFCA2E85)}, {T::dark, argb(0xFF88225F)}}},
      {AppThemeName::purple,
       {{T::normal, argb(0xFF8F26BA)}, {T::light, argb(0xFFCF35D1)}, {T::dark, argb(0xFF7D20A2)}}},
      {AppThemeName::green, {{T::normal, argb(0xFF44972A)}, {T::light, argb(0xFF61D13E)}, {T::dark, argb(0xFF215017)}}},
      {AppThemeName::yellow,
       {{T::normal, argb(0xFFF3AA3C)}, {T::light, argb(0xFFF7D949)}, {T::dark, argb(0xFFA47D28)}}},
  };
  return table;
}

QColor AppThemes::getBaseColor(AppThemeName themeName, AppThemeColorType colorType) {
  // QMap::value gives a default, invalid QColor for a name or type the table lacks.
  return _baseColors().value(themeName).value(colorType);
}

MaterialColor AppThemes::_createMaterialColor(const QColor& color) {
  // Worked out in whole thousandths, so that a term that is exactly a half (red 140 + 115 x 0.1)
  // rounds away from zero as it should; binary fractions put some of them just below the half.
  QMap<int, QColor> shades;
  for (int i = 0; i < 10; ++i) {
    const int strength = i == 0 ? 50 : 100 * i;  // thousandths
    const int ds = 500 - strength;
    auto channel = [ds](int c) {
      // Shades above 500 have a negative ds and pull the channel towards 0 by |ds| thousandths of
      // its value; shades below pull it towards 255, and shade 500 leaves it unchanged. Example,
      // channel 140 at shade 900: ds -400, term -56000, rounded 56, result 84.
      const int term = (ds >= 0 ? 255 - c : c) * ds;  // thousandths of a step
      const int rounded = (std::abs(term) + 500) / 1000;
      return c + (term < 0 ? -rounded : rounded);
    };
    // Alpha is forced to 255 here, while the swatch's primary keeps the input's own alpha.
    shades.insert(strength, QColor(channel(color.red()), channel(color.green()), channel(color.blue()), 255));
  }
  return MaterialColor(color, shades);
}

AppThemeData AppThemes::getThemeData(AppThemeName themeName, Brightness brightness) {
  const bool dark = brightness == Brightness::dark;
  AppThemeData theme;
  theme.themeName = themeName;
  theme.brightness = brightness;
  theme.primarySwatch = _createMaterialColor(getBaseColor(themeName, AppThemeColorType::normal));
  theme.visualDensity = PlatformHelper::isNativeDesktop() ? -2 : 0;

  theme.primary = theme.primarySwatch.shade(500);
  theme.secondary = getBaseColor(themeName, AppThemeColorType::light);
  theme.onPrimary = contrastText(theme.primary);
  theme.onSecondary = contrastText(theme.secondary);
  theme.background = dark ? argb(0xFF303030) : argb(0xFFFAFAFA);
  theme.surface = dark ? argb(0xFF424242) : argb(0xFFFFFFFF);
  theme.onSurface = dark ? argb(0xFFFFFFFF) : argb(0xFF212121);
  theme.error = dark ? argb(0xFFCF6679) : argb(0xFFD32F2F);
  theme.divider = dark ? argb(0x1FFFFFFF) : argb(0x1F000000);
  theme.disabledText = dark ? argb(0x62FFFFFF) : argb(0x61000000);
  theme.tooltipBackground = dark ? argb(0xE6FFFFFF) : argb(0xE6616161);
  theme.tooltipText = dark ? argb(0xFF000000) : argb(0xFFFFFFFF);
  // Titles on the primary colour: in dark brightness the bars are near-black, so their titles are white.
  theme.primaryTitleColor = dark ? argb(0xFFFFFFFF) : contrastText(theme.primary);
  // Set only in dark brightness; in light it stays empty, so toggles use their default colour.
  if (dark) theme.toggleSelectedOverride = getBaseColor(themeName, AppThemeColorType::normal);
  return theme;
}

QColor AppThemes::getPrimaryTextColor() { return getPrimaryTextColor(currentTheme()); }

QColor AppThemes::getPrimaryTextColor(const AppThemeData& theme) {
  // getThemeData always sets the title colour, so white comes only from a theme filled in some
  // other way.
  return theme.primaryTitleColor.value_or(argb(0xFFFFFFFF));
}

QColor AppThemes::getInvertPrimaryTextColor() { return getInvertPrimaryTextColor(currentTheme()); }

QColor AppThemes::getInvertPrimaryTextColor(const AppThemeData& theme) {
  return _invertForLuminance(relativeLuminance(getPrimaryTextColor(theme)));
}

QColor AppThemes::_invertForLuminance(double luminance) {
  // Example: white titles have luminance 1 and give black; exactly 0.5 gives white.
  return luminance > 0.5 ? argb(0xFF000000) : argb(0xFFFFFFFF);
}

double AppThemes::relativeLuminance(const QColor& color) {
  auto linear = [](int channel) {
    const double c = channel / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(color.red()) + 0.7152 * linear(color.green()) + 0.0722 * linear(color.blue());
}

const AppThemeData& AppThemes::currentTheme() { return currentSlot(); }

// Assigns into the same static object, so a reference taken earlier from currentTheme sees the new
// values.
void AppThemes::setCurrentTheme(const AppThemeData& theme) { currentSlot() = theme; }
