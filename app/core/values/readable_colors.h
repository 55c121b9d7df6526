#pragma once
// Colours that read on their ground, measured as WCAG contrast ratios: 4.5 for text, 3 for icons,
// control edges and focus frames.
#include <QColor>
#include <QList>
#include <utility>
#include "app_export.h"
#include "core/values/app_theme_data.h"

namespace ReadableColors {
constexpr double textRatio = 4.5;
constexpr double markRatio = 3.0;
// What a text's colour is made to reach, a little above textRatio: the thin, smoothed strokes of
// small text show a little less than their colour does.
constexpr double textTarget = 5.0;

// WCAG contrast ratio of two colours, 1 to 21 (alpha ignored).
APP_EXPORT double contrastRatio(const QColor& a, const QColor& b);
// What shows where `top` (translucent) is drawn over `below` (opaque).
APP_EXPORT QColor over(const QColor& top, const QColor& below);
// The colour moved towards black on light grounds or towards white on dark ones just as far as it
// takes to reach the ratio against every ground given, so that its hue stays recognisable.
APP_EXPORT QColor readableOn(const QColor& color, const QList<QColor>& grounds, double ratio);
// The colour of focus frames in the theme: its primary colour, made to stand out from both the
// page background and the surface of cards and dialogs.
APP_EXPORT QColor focusRing(const AppThemeData& theme);
// The two lines of the focus frame, light and dark: white, and the theme's primary colour deepened
// until every ground that white does not stand out from by 3:1 stands out from it by 3:1.
APP_EXPORT std::pair<QColor, QColor> focusRingTones(const AppThemeData& theme);
// The light pages' ground from top to bottom: the theme's light colour down to its primary one,
// each deepened just as far as the titles and texts drawn on it in the primary text colour need.
APP_EXPORT std::pair<QColor, QColor> pageGradient(const AppThemeData& theme);
}  // namespace ReadableColors
