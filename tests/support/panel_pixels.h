#pragma once
// What a slide panel's card shows between its buttons, read from a picture of the page it lies on.
#include <QImage>
#include <QString>
#include "globals/widgets/slide_panel_button.h"
#include "globals/widgets/slide_panel_card.h"

namespace TestSupport {
// The first pixel of the card's plate, outside its buttons and rounded corners, that is not
// `ground` in `shot` (a grab of `page`), described; empty when there is none. `seen` counts the
// pixels looked at.
inline QString cardGroundMismatch(const QImage& shot, const QWidget* page, const SlidePanelCard* card, QRgb ground,
                                  int& seen) {
  const int corner = int(SlidePanelCard::cornerRadius);
  const QRect plate = card->plateRect().toAlignedRect().adjusted(2, 2, -2, -2);
  const QRect straight = plate.adjusted(corner, corner, -corner, -corner);
  QList<QRect> buttons;
  for (const SlidePanelButton* button : card->findChildren<SlidePanelButton*>())
    buttons << QRect(button->mapTo(card, QPoint(0, 0)), button->size()).adjusted(-1, -1, 1, 1);
  seen = 0;
  for (int y = plate.top(); y <= plate.bottom(); ++y)
    for (int x = plate.left(); x <= plate.right(); ++x) {
      const bool inCorner = (x < straight.left() || x > straight.right()) && (y < straight.top() || y > straight.bottom());
      if (inCorner || std::any_of(buttons.begin(), buttons.end(), [&](const QRect& b) { return b.contains(x, y); }))
        continue;
      const QPoint at = card->mapTo(page, QPoint(x, y));
      const QRgb pixel = shot.pixel(at);
      ++seen;
      if (qAbs(qRed(pixel) - qRed(ground)) > 2 || qAbs(qGreen(pixel) - qGreen(ground)) > 2 ||
          qAbs(qBlue(pixel) - qBlue(ground)) > 2)
        return QStringLiteral("at %1,%2: #%3").arg(at.x()).arg(at.y()).arg(pixel & 0xFFFFFF, 6, 16, QLatin1Char('0'));
    }
  return {};
}
}  // namespace TestSupport
