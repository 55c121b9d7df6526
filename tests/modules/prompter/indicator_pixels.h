#pragma once
// How the indicators' values read where the script passes under them, measured in three pictures
// of one frame: the page as shown, the text area alone and the indicators alone.
#include <QHash>
#include <QImage>
#include <QRect>
#include <algorithm>
#include <vector>
#include "modules/prompter/widgets/prompter_indicators.h"
#include "support/picture_contrast.h"

namespace TestSupport {
struct ValueReading {
  int strokesOverLetter = 0;  // pixels of the value's strokes with a letter beneath
  int strokesOverGround = 0;  // the others
  // The contrast of the strokes (their median) to the card beside them, the card's colour being
  // the most common one where it has the same beneath: 1 when too few strokes lie there to tell.
  double onLetter = 1;
  double onGround = 1;
};

// A value of 12 px (or its 16 px arrow) has well over this many pixels in its strokes' core.
constexpr int valueStrokes = 8;

// The value box of item `index` in the indicators' own coordinates.
inline QRect valueBox(const PrompterIndicators& indicators, int index) {
  const QRect card = indicators.itemRect(index).toAlignedRect();
  return QRect(card.left() + 3, card.top() + 6, card.width() - 6, 22);
}

// The indicators drawn alone on nothing, as they are laid over the text.
inline QImage indicatorsAlone(PrompterIndicators& indicators) {
  QImage image(indicators.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  indicators.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
  return image;
}

// `shown` is the page and `text` the text area alone, both in page coordinates; `alone` the
// indicators alone, standing at `at` on the page; `letter` the script's text colour.
inline ValueReading readValue(const QImage& shown, const QImage& text, const QImage& alone, QPoint at,
                              const QRect& box, const QColor& letter) {
  // In the indicators alone the strokes' cores are the pixels far from the card's colour (its most
  // common one), their smoothed edges left out; the card is that colour two pixels or more away
  // from any stroke.
  auto opaque = [](QRgb c) { return QColor::fromRgba(qUnpremultiply(c)).rgb(); };
  QHash<QRgb, int> cardCounts;
  for (int y = box.top(); y <= box.bottom(); ++y)
    for (int x = box.left(); x <= box.right(); ++x) ++cardCounts[opaque(alone.pixel(x, y))];
  QRgb card = 0;
  for (auto it = cardCounts.constBegin(); it != cardCounts.constEnd(); ++it)
    if (it.value() > cardCounts.value(card)) card = it.key();
  // Cores: the pixels nearly as far from the card as the farthest, whatever opacity the strokes
  // are laid down at.
  double farthest = 1;
  for (int y = box.top(); y <= box.bottom(); ++y)
    for (int x = box.left(); x <= box.right(); ++x)
      farthest = std::max(farthest, contrastRatio(QColor(opaque(alone.pixel(x, y))), QColor(card)));
  const double core = 1 + (farthest - 1) * 0.7;
  auto isStroke = [&](int x, int y) { return contrastRatio(QColor(opaque(alone.pixel(x, y))), QColor(card)) >= core; };
  std::vector<QRgb> strokes[2], ground[2];  // [1]: with a letter beneath
  for (int y = box.top(); y <= box.bottom(); ++y)
    for (int x = box.left(); x <= box.right(); ++x) {
      const QPoint page = QPoint(x, y) + at;
      if (!shown.rect().contains(page) || !text.rect().contains(page)) continue;
      const bool overLetter = near(text.pixel(page), letter.rgb(), 24);
      const QRgb seen = shown.pixel(page) | 0xFF000000u;
      if (isStroke(x, y)) {
        strokes[overLetter].push_back(seen);
        continue;
      }
      bool besideStroke = false;
      for (int dy = -2; dy <= 2 && !besideStroke; ++dy)
        for (int dx = -2; dx <= 2 && !besideStroke; ++dx)
          besideStroke = box.contains(x + dx, y + dy) && isStroke(x + dx, y + dy);
      if (!besideStroke && opaque(alone.pixel(x, y)) == card) ground[overLetter].push_back(seen);
    }
  auto reading = [](std::vector<QRgb> ink, const std::vector<QRgb>& beside) {
    if (int(ink.size()) < valueStrokes || beside.empty()) return 1.0;
    QHash<QRgb, int> counts;
    for (QRgb c : beside) ++counts[c];
    QRgb most = beside.front();
    for (auto it = counts.constBegin(); it != counts.constEnd(); ++it)
      if (it.value() > counts.value(most)) most = it.key();
    const QColor cardSeen = QColor::fromRgb(most);
    std::sort(ink.begin(), ink.end(),
              [&](QRgb a, QRgb b) { return contrastRatio(QColor(a), cardSeen) < contrastRatio(QColor(b), cardSeen); });
    return contrastRatio(QColor(ink[ink.size() / 2]), cardSeen);
  };
  ValueReading r;
  r.strokesOverGround = int(strokes[0].size());
  r.strokesOverLetter = int(strokes[1].size());
  r.onGround = reading(strokes[0], ground[0]);
  r.onLetter = reading(strokes[1], ground[1]);
  return r;
}
}  // namespace TestSupport
