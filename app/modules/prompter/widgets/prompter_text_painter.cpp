#include "modules/prompter/widgets/prompter_text_painter.h"
#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include "globals/controllers/global_controller.h"
#include "globals/widgets/material_icons.h"
#include "modules/prompter/models/voice_tints.h"
#include "modules/prompter/script_layout_result.h"
#include "modules/prompter/widgets/prompter_line_cache.h"
#include <QPaintDevice>
#include <cmath>

PrompterTextPainter::Columns PrompterTextPainter::columns(const ScriptLayoutResult& layout, double topInset) {
  const double width = layout.remoteViewSize.width();
  const double height = layout.remoteViewSize.height();
  const double cue = std::max(0.0, layout.cueMarkerSize);
  // Mirrored, the row reads from the other side: right margin, list, cue marker, left margin.
  const double first = layout.isReversed ? layout.rightMargin : layout.leftMargin;
  const double last = layout.isReversed ? layout.leftMargin : layout.rightMargin;
  const double listWidth = std::max(0.0, width - first - last - cue);
  const double inset = std::clamp(topInset, 0.0, height);
  Columns c;
  if (layout.isReversed) {
    c.list = QRectF(first, inset, listWidth, height - inset);
    c.cueMarker = QRectF(first + listWidth, 0, cue, height);
  } else {
    c.cueMarker = QRectF(first, 0, cue, height);
    c.list = QRectF(first + cue, inset, listWidth, height - inset);
  }
  return c;
}

double PrompterTextPainter::topInsetFor(const ScriptLayoutResult& layout, double windowTop) {
  const QSizeF window = layout.localViewSize.isEmpty() ? layout.remoteViewSize : layout.localViewSize;
  bool invertible = false;
  const QTransform back = boxTransform(layout, window).inverted(&invertible);
  if (!invertible || !std::isfinite(windowTop)) return 0;
  return std::clamp(back.map(QPointF(0, windowTop)).y(), 0.0, layout.remoteViewSize.height());
}

QTransform PrompterTextPainter::boxTransform(const ScriptLayoutResult& layout, const QSizeF& window) {
  const double scale = layout.localViewScale > 0 ? layout.localViewScale : 1.0;
  const QSizeF box = layout.remoteViewSize * scale;
  QTransform t;
  t.translate((window.width() - box.width()) / 2.0, (window.height() - box.height()) / 2.0);
  t.scale(scale, scale);
  return t;
}

QTransform PrompterTextPainter::lineTransform(const ScriptLayoutResult& layout, double width, double height) {
  QTransform t;
  t.translate(width / 2.0, height / 2.0);
  t = layout.matrixLine.toTransform() * t;
  return QTransform::fromTranslate(-width / 2.0, -height / 2.0) * t;
}

std::pair<int, int> PrompterTextPainter::visibleLines(const std::vector<LineRecord>& lines, double top,
                                                      double bottom) {
  // The first line that ends below top; lines are sorted by yPos and do not overlap.
  auto first = std::upper_bound(lines.begin(), lines.end(), top,
                                [](double y, const LineRecord& line) { return y < line.yPos + line.height; });
  auto last = std::lower_bound(first, lines.end(), bottom,
                               [](const LineRecord& line, double y) { return line.yPos < y; });
  return {int(first - lines.begin()), int(last - lines.begin())};
}

namespace {
// The layout carries the cue-marker property's value ("Play Arrow"); the icon is drawn by its Material name.
QString cueMarkerIconName(const QString& image) {
  for (const CueMarkerImage& candidate : GlobalController::supportedCueMarkerImages())
    if (candidate.name == image) return candidate.iconName;
  return image;
}
}  // namespace

QRectF PrompterTextPainter::cueMarkerRect(const ScriptLayoutResult& layout) {
  const QRectF column = columns(layout).cueMarker;
  const double size = std::max(0.0, layout.cueMarkerSize);
  const double pct = std::clamp(layout.cueMarkerVerticalPercentage, 0.0, 1.0);
  return QRectF(column.center().x() - size / 2.0, column.top() + (column.height() - size) * pct, size, size);
}

namespace {
// The line's own transform without its place in the scroll range: mirror, fit, horizontal place.
QTransform itemTransform(const ScriptLayoutResult& layout, const LineRecord& line, const QRectF& list) {
  const double fit = std::min(1.0, list.width() / line.width);
  QTransform item = PrompterTextPainter::lineTransform(layout, line.width, line.height);
  item *= QTransform::fromScale(fit, fit);
  item *= QTransform::fromTranslate(list.left() + (list.width() - line.width * fit) / 2.0, 0);
  return item;
}


// A picture of a line taller than this many screens would cost more memory than it saves time.
constexpr double cachedScreens = 2.0;
}  // namespace

// clip, in the line's own coordinates, keeps a line taller than the screen from drawing every
// visual line it wraps into.
void PrompterTextPainter::drawTint(QPainter& painter, const LineRecord& line, const std::vector<bool>* tint,
                                   const QColor& tintColor, const QRectF& clip) {
  if (!tint || tintColor.alpha() == 0) return;
  const size_t count = std::min(tint->size(), size_t(line.subLineExtents.size()));
  for (size_t k = 0; k < count; ++k) {
    if (!(*tint)[k]) continue;
    const SubLineExtent& e = line.subLineExtents[k];
    const QRectF box(0, e.yPos - line.yPos, line.width, e.yHeight);
    if (clip.isNull() || box.intersects(clip)) painter.fillRect(box, tintColor);
  }
}

void PrompterTextPainter::drawTextLine(QPainter& painter, const ScriptLayoutResult& layout, const LineRecord& line,
                                       const std::vector<bool>* tint, const QColor& tintColor, const QRectF& clip) {
  drawTint(painter, line, tint, tintColor, clip);
  if (!line.layout || line.text.isEmpty()) return;
  if (layout.textStyle) {
    painter.setPen(layout.textStyle->color());
    painter.setFont(layout.textStyle->font());
  }
  line.layout->draw(&painter, QPointF(0, 0), {}, clip);
}

std::pair<int, int> PrompterTextPainter::paint(QPainter& painter, const ScriptLayoutResult& layout, double pos,
                                               const QSizeF& window, PrompterLineCache* cache,
                                               const VoiceTints* tints, double topInset) {
  painter.fillRect(QRectF(QPointF(0, 0), window), layout.backgroundColor);
  const QTransform box = boxTransform(layout, window);
  const Columns cols = columns(layout, topInset);
  const auto [first, last] = visibleLines(layout.lines, pos, pos + cols.list.height());
  // The list's position pos stands at its top, which may lie below the box's.
  const double shown = pos - cols.list.top();

  const QTransform base = painter.transform();
  painter.setTransform(box, true);
  painter.setClipRect(cols.list);
  const QTransform device = box * base;
  const double dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
  // Pictures stay sharp only while the view is merely scaled and moved.
  const bool blit = cache && device.type() <= QTransform::TxScale && device.m11() > 0 && device.m22() > 0;
  const QColor tintColor = tints ? tints->color : QColor();
  // With voice scroll each line keeps its text alone as well: the tints behind it change often,
  // and a changed tint then costs putting the picture together again, not drawing the glyphs.
  const bool layered = tints != nullptr;
  if (blit) cache->prepare(layout, device.m11(), device.m22(), dpr, layered, tintColor);
  for (int i = first; i < last; ++i) {
    const LineRecord& line = layout.lines[size_t(i)];
    // A clear tint draws nothing.
    const std::vector<bool>* tint = tints && tintColor.alpha() > 0 ? tints->find(i) : nullptr;
    // A blank line only shows when it is tinted.
    if (line.width <= 0 || ((!line.layout || line.text.isEmpty()) && !tint)) continue;
    const QTransform item = itemTransform(layout, line, cols.list);
    if (!blit || line.height > cachedScreens * cols.list.height()) {
      const QTransform placed = item * QTransform::fromTranslate(0, line.yPos - shown);
      bool invertible = false;
      const QTransform back = placed.inverted(&invertible);
      painter.setTransform(placed * device);
      drawTextLine(painter, layout, line, tint, tintColor, invertible ? back.mapRect(cols.list) : QRectF());
      continue;
    }
    // Drawn at the top of the range once; each frame only moves it to its row.
    const QTransform atTop = item * device;
    const QRectF area = atTop.mapRect(QRectF(0, 0, line.width, line.height));
    const QPointF origin(std::floor(area.left()), std::floor(area.top()));
    const QTransform inPicture = atTop * QTransform::fromTranslate(-origin.x(), -origin.y());
    const std::vector<bool> noTint;
    const std::vector<bool>& key = tint ? *tint : noTint;
    QImage* picture = cache->find(i, key);
    if (!picture) {
      const QSize size(int(std::ceil((area.right() - origin.x()) * dpr)), int(std::ceil((area.bottom() - origin.y()) * dpr)));
      auto blank = [&](const QColor& fill) {
        QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
        image.fill(fill);
        image.setDevicePixelRatio(dpr);
        return image;
      };
      QImage shown = blank(layout.backgroundColor);
      QImage text;
      if (!layered) {
        QPainter p(&shown);
        p.setRenderHints(painter.renderHints());
        p.setTransform(inPicture);
        drawTextLine(p, layout, line, nullptr, QColor());
      } else {
        const QImage* kept = cache->findText(i);
        if (!kept) {
          text = blank(Qt::transparent);
          QPainter p(&text);
          p.setRenderHints(painter.renderHints());
          p.setTransform(inPicture);
          drawTextLine(p, layout, line, nullptr, QColor());
          kept = &text;
        }
        QPainter p(&shown);
        p.setTransform(inPicture);
        drawTint(p, line, tint, tintColor);
        p.setTransform(QTransform());
        p.drawImage(QPointF(0, 0), *kept);
      }
      picture = &cache->insert(i, std::move(shown), key, std::move(text));
    }
    painter.setTransform(QTransform());
    const double y = origin.y() + std::round((line.yPos - shown) * device.m22());
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QPointF(origin.x(), y), *picture);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  }
  if (blit) cache->retain(first, last);
  painter.setTransform(box * base);
  painter.setClipping(false);

  if (layout.cueMarkerSize > 0 && !layout.cueMarkerImage.isEmpty())
    MaterialIcons::paint(painter, cueMarkerRect(layout), cueMarkerIconName(layout.cueMarkerImage),
                         layout.cueMarkerColor, layout.isReversed ? 2 : 0);
  painter.setTransform(base);
  return {first, last};
}
