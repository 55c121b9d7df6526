#pragma once
// The theme colours the slide panels paint with, read from a widget's palette and the theme.
#include <QColor>
#include <QPalette>
#include "app_export.h"
#include "core/values/app_themes.h"
#include "core/values/readable_colors.h"

// The themes put their colours into the application palette: the primary (`normal`) colour as
// Highlight, the text drawn on it as HighlightedText, the card colour as Base; the brightness shows
// in the Window colour. The palette has no place for the theme's secondary (`light`) colour, where
// the card's gradient starts (its Link colour is the accent, a text colour): that comes from the
// theme itself.
struct APP_EXPORT SlidePanelColors {
  QColor primary;
  QColor secondary;
  QColor primaryText;  // the buttons' icons and labels, opaque
  QColor onPrimary;    // marks drawn on the primary colour itself (a grabber's chevron)
  QColor surface;
  // The card's ground in light brightness, top to bottom: the theme's gradient, each end taken just
  // as far from the label colour as a text needs to stand out from it.
  QColor cardTop;
  QColor cardBottom;
  // The tint of a button's plate: away from the label colour, so that resting on, pointing at or
  // pressing a button only makes its label stand out more.
  QColor plateTint;
  bool dark = false;

  static SlidePanelColors from(const QPalette& palette, const AppThemeData& theme = AppThemes::currentTheme()) {
    SlidePanelColors colors;
    colors.primary = palette.color(QPalette::Active, QPalette::Highlight);
    colors.secondary = theme.secondary;
    colors.surface = palette.color(QPalette::Active, QPalette::Base);
    colors.dark = palette.color(QPalette::Active, QPalette::Window).lightness() < 128;
    colors.onPrimary = palette.color(QPalette::Active, QPalette::HighlightedText);
    colors.onPrimary.setAlpha(255);
    // The primary text colour: the text on the primary colour, but white in dark brightness, as the
    // themes draw their titles there (a yellow theme's dark text would vanish on a dark card).
    colors.primaryText = colors.dark ? QColor(Qt::white) : colors.onPrimary;
    colors.cardTop = ReadableColors::readableOn(colors.secondary, {colors.primaryText}, ReadableColors::textTarget);
    colors.cardBottom = ReadableColors::readableOn(colors.primary, {colors.primaryText}, ReadableColors::textTarget);
    colors.plateTint = ReadableColors::contrastRatio(colors.primaryText, Qt::black) >
                               ReadableColors::contrastRatio(colors.primaryText, Qt::white)
                           ? QColor(Qt::black)
                           : QColor(Qt::white);
    return colors;
  }
};
