#pragma once
// Reading a rendered picture as a reader would: the contrast of two colours as WCAG rates it, and
// how much a text or an icon stands out from what surrounds it.
#include <QColor>
#include <QHash>
#include <QImage>
#include <QRect>
#include <algorithm>
#include <cmath>

namespace TestSupport {
// WCAG's relative luminance: sRGB channels linearised, weighted 0.2126, 0.7152, 0.0722.
inline double luminance(const QColor& color) {
  auto linear = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
  return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) + 0.0722 * linear(color.blueF());
}

// WCAG's contrast ratio, 1 (the same) to 21 (black on white).
inline double contrastRatio(const QColor& a, const QColor& b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

inline bool near(QRgb a, QRgb b, int tolerance) {
  return qAbs(qRed(a) - qRed(b)) <= tolerance && qAbs(qGreen(a) - qGreen(b)) <= tolerance &&
         qAbs(qBlue(a) - qBlue(b)) <= tolerance;
}

// The colour most pixels of the area have: the ground a text or an icon is drawn on.
inline QColor groundOf(const QImage& image, const QRect& area) {
  QHash<QRgb, int> counts;
  const QRect inside = area.intersected(image.rect());
  for (int y = inside.top(); y <= inside.bottom(); ++y)
    for (int x = inside.left(); x <= inside.right(); ++x) ++counts[image.pixel(x, y) | 0xFF000000u];
  QRgb best = 0;
  int most = -1;
  for (auto it = counts.constBegin(); it != counts.constEnd(); ++it)
    if (it.value() > most) best = it.key(), most = it.value();
  return QColor::fromRgb(best);
}

// How a text or an icon in the area stands out from its ground: the contrast between the area's
// most common colour and the pixel that differs most from it. An empty area, or one whose text has
// the ground's colour, gives 1.
inline double textContrast(const QImage& image, const QRect& area) {
  const QColor ground = groundOf(image, area);
  double best = 1;
  const QRect inside = area.intersected(image.rect());
  for (int y = inside.top(); y <= inside.bottom(); ++y)
    for (int x = inside.left(); x <= inside.right(); ++x)
      best = std::max(best, contrastRatio(ground, QColor(image.pixel(x, y))));
  return best;
}

// How many pixels of the area stand out from its ground by at least `ratio`: the ink of what is
// drawn there. A blank area has none.
inline int inkedPixels(const QImage& image, const QRect& area, double ratio = 3.0) {
  const QColor ground = groundOf(image, area);
  const QRect inside = area.intersected(image.rect());
  int count = 0;
  for (int y = inside.top(); y <= inside.bottom(); ++y)
    for (int x = inside.left(); x <= inside.right(); ++x) count += contrastRatio(ground, QColor(image.pixel(x, y))) >= ratio;
  return count;
}

// Where strokes of the colour `ink` are drawn in the area (within `tolerance` per channel): the
// contrast between the ink and the colour found most often right beside its strokes (one to two
// pixels away), which is what the eye separates the strokes from. 1 when no ink is drawn or the
// ink fills the area; `inked` counts the ink's pixels.
inline double inkContrast(const QImage& image, const QRect& area, const QColor& ink, int* inked = nullptr,
                          int tolerance = 24) {
  const QRect inside = area.intersected(image.rect());
  auto isInk = [&](int x, int y) { return near(image.pixel(x, y), ink.rgb(), tolerance); };
  QHash<QRgb, int> beside;
  int count = 0;
  for (int y = inside.top(); y <= inside.bottom(); ++y)
    for (int x = inside.left(); x <= inside.right(); ++x) {
      if (!isInk(x, y)) continue;
      ++count;
      for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
          const int nx = x + dx, ny = y + dy;
          if (!inside.contains(nx, ny) || isInk(nx, ny)) continue;
          ++beside[image.pixel(nx, ny) | 0xFF000000u];
        }
    }
  if (inked) *inked = count;
  QRgb best = 0;
  int most = 0;
  for (auto it = beside.constBegin(); it != beside.constEnd(); ++it)
    if (it.value() > most) best = it.key(), most = it.value();
  return most ? contrastRatio(ink, QColor::fromRgb(best)) : 1.0;
}
// Whether a control's focus shows: `focused` and `unfocused` are pictures of the same control, with
// the focus and without. Along the middle of each side, the first pixels inside the edge must change
// by at least 3:1 somewhere between the two pictures. Answers the share of the places where they do.
inline double focusShowsAt(const QImage& focused, const QImage& unfocused, int depth = 4) {
  if (focused.size() != unfocused.size() || focused.width() < 8 || focused.height() < 8) return 0;
  const int w = focused.width(), h = focused.height();
  int places = 0, shown = 0;
  auto probe = [&](int x, int y, int dx, int dy) {
    ++places;
    for (int d = 0; d < depth; ++d) {
      const QPoint at(x + dx * d, y + dy * d);
      if (contrastRatio(QColor(focused.pixel(at)), QColor(unfocused.pixel(at))) >= 3.0) {
        ++shown;
        return;
      }
    }
  };
  for (int x = w / 4; x < w * 3 / 4; ++x) probe(x, 0, 0, 1), probe(x, h - 1, 0, -1);
  for (int y = h / 4; y < h * 3 / 4; ++y) probe(0, y, 1, 0), probe(w - 1, y, -1, 0);
  return places ? double(shown) / places : 0;
}
// Whether a focus frame drawn along the inside of `box` (in `shot`, a picture of the window with
// the focus there) stands out from what lies around it: along the middle of each side, one of the
// frame's first `depth` pixels reaches 3:1 against the ground just outside the box, and one
// against the control just inside the frame. Answers the share of the places where both hold.
inline double frameStandsOut(const QImage& shot, const QRect& box, int depth) {
  int places = 0, shown = 0;
  auto probe = [&](QPoint edge, QPoint inward) {
    const QPoint outside = edge - inward * 2, inside = edge + inward * (depth + 1);
    if (!shot.rect().contains(outside) || !shot.rect().contains(inside)) return;
    ++places;
    const QColor out(shot.pixel(outside)), in(shot.pixel(inside));
    bool fromOut = false, fromIn = false;
    for (int d = 0; d < depth; ++d) {
      const QColor ring(shot.pixel(edge + inward * d));
      fromOut = fromOut || contrastRatio(ring, out) >= 3.0;
      fromIn = fromIn || contrastRatio(ring, in) >= 3.0;
    }
    shown += fromOut && fromIn;
  };
  for (int x = box.left() + box.width() / 4; x < box.left() + box.width() * 3 / 4; ++x)
    probe({x, box.top()}, {0, 1}), probe({x, box.bottom()}, {0, -1});
  for (int y = box.top() + box.height() / 4; y < box.top() + box.height() * 3 / 4; ++y)
    probe({box.left(), y}, {1, 0}), probe({box.right(), y}, {-1, 0});
  return places ? double(shown) / places : 0;
}
}  // namespace TestSupport
