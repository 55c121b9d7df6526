#include "core/values/readable_colors.h"

#include <algorithm>
#include "core/values/app_themes.h"

namespace ReadableColors {
double contrastRatio(const QColor& a, const QColor& b) {
  const double la = AppThemes::relativeLuminance(a), lb = AppThemes::relativeLuminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor readableOn(const QColor& color, const QList<QColor>& grounds, double ratio) {
  if (grounds.isEmpty()) return color;
  double light = 0;
  for (const QColor& ground : grounds) light += AppThemes::relativeLuminance(ground);
  // 0.18 is where black and white stand out equally from a ground.
  const QColor towards = light / grounds.size() > 0.18 ? QColor(Qt::black) : QColor(Qt::white);
  auto reaches = [&](const QColor& c) {
    return std::all_of(grounds.begin(), grounds.end(),
                       [&](const QColor& ground) { return contrastRatio(c, ground) >= ratio; });
  };
  if (reaches(color)) return color;
  for (int step = 1; step <= 40; ++step) {
    const double t = step / 40.0;
    const QColor mixed = QColor::fromRgbF(color.redF() + (towards.redF() - color.redF()) * t,
                                          color.greenF() + (towards.greenF() - color.greenF()) * t,
                                          color.blueF() + (towards.blueF() - color.blueF()) * t, 1.0);
    if (reaches(mixed)) return mixed;
  }
  return towards;
}

QColor focusRing(const AppThemeData& theme) {
  return readableOn(theme.primary, {theme.background, theme.surface}, markRatio);
}

std::pair<QColor, QColor> pageGradient(const AppThemeData& theme) {
  const QList<QColor> text{AppThemes::getPrimaryTextColor(theme)};
  return {readableOn(theme.secondary, text, textTarget), readableOn(theme.primary, text, textTarget)};
}
}  // namespace ReadableColors
