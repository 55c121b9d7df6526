#include "core/values/readable_colors.h"

#include <algorithm>
#include "core/values/app_themes.h"

namespace ReadableColors {
double contrastRatio(const QColor& a, const QColor& b) {
  const double la = AppThemes::relativeLuminance(a), lb = AppThemes::relativeLuminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor over(const QColor& top, const QColor& below) {
  const float a = top.alphaF();
  return QColor::fromRgbF(top.redF() * a + below.redF() * (1 - a), top.greenF() * a + below.greenF() * (1 - a),
                          top.blueF() * a + below.blueF() * (1 - a));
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

std::pair<QColor, QColor> focusRingTones(const AppThemeData& theme) {
  // White reaches 3:1 on grounds up to a luminance of 0.3; a dark tone of at most (0.3 + 0.05) / 3
  // - 0.05 reaches it on every lighter one, which is 9:1 against white. A little beyond, for the
  // smoothing of a line's edges.
  const QColor light(Qt::white);
  return {light, readableOn(theme.primary, {light}, 9.5)};
}

std::pair<QColor, QColor> pageGradient(const AppThemeData& theme) {
  const QList<QColor> text{AppThemes::getPrimaryTextColor(theme)};
  return {readableOn(theme.secondary, text, textTarget), readableOn(theme.primary, text, textTarget)};
}
}  // namespace ReadableColors
