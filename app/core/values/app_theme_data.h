#pragma once
// A built theme: the colours every screen and the application style draw with.
#include <QColor>
#include <optional>
#include "app_export.h"
#include "core/values/app_theme_name.h"
#include "core/values/material_color.h"

// The state of a toggleable control (switch thumb or track, radio button, check box).
struct ToggleState {
  bool selected = false;
  bool disabled = false;
};

struct APP_EXPORT AppThemeData {
  AppThemeName themeName = AppThemeName::blue;
  Brightness brightness = Brightness::light;
  MaterialColor primarySwatch;
  // Compact (-2) on desktop systems, standard (0) on touch devices; scales paddings.
  int visualDensity = 0;

  QColor primary;     // the swatch's primary colour
  QColor secondary;   // the theme's light colour
  QColor onPrimary;   // text and icons on the primary colour
  QColor onSecondary;
  QColor background;  // page and window background
  QColor surface;     // cards, menus, dialogs, input fields
  QColor onSurface;   // body text
  QColor error;
  QColor divider;
  QColor disabledText;
  QColor tooltipBackground;
  QColor tooltipText;
  // The colour of large titles in the primary text style (text drawn on the primary colour).
  std::optional<QColor> primaryTitleColor;
  // Selected toggles in dark brightness take this colour instead of the default one.
  std::optional<QColor> toggleSelectedOverride;

  bool isDark() const { return brightness == Brightness::dark; }
  // Colour of a toggle's mark or thumb in the given state.
  QColor toggleColor(ToggleState state) const;
  // The default colour the style gives a toggle, before the theme's own choice.
  QColor defaultToggleColor(ToggleState state) const;
  // Colour of a switch track in the given state.
  QColor toggleTrackColor(ToggleState state) const;
};
