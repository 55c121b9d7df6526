/*
 * Works out toggle and switch-track colours from the theme: disabled wins over selected, and an
 * override replaces only the selected, enabled colour.
 */
#include "core/values/app_theme_data.h"

namespace {
QColor withAlpha(QColor color, double opacity) {
  color.setAlphaF(static_cast<float>(opacity));
  return color;
}
}  // namespace

QColor AppThemeData::defaultToggleColor(ToggleState state) const {
  if (state.disabled) return disabledText;
  if (state.selected) return secondary;
  return withAlpha(onSurface, 0.54);
}

QColor AppThemeData::toggleColor(ToggleState state) const {
  if (toggleSelectedOverride && state.selected && !state.disabled) return *toggleSelectedOverride;
  return defaultToggleColor(state);
}

QColor AppThemeData::toggleTrackColor(ToggleState state) const {
  if (state.disabled) return withAlpha(onSurface, 0.12);
  // Selected tracks follow the thumb colour, override included, at half opacity.
  if (state.selected) return withAlpha(toggleColor(state), 0.5);
  return withAlpha(onSurface, 0.38);
}
