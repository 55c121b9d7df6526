#include "modules/prompter/widgets/prompter_text_painter.h"
#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include "globals/widgets/material_icons.h"
#include "modules/prompter/script_layout_result.h"

PrompterTextPainter::Columns PrompterTextPainter::columns(const ScriptLayoutResult& layout) {
  const double width = layout.remoteViewSize.width();
  const double height = layout.remoteViewSize.height();
  const double cue = std::max(0.0, layout.cueMarkerSize);
  // Mirrored, the row reads from the other side: right margin, list, cue marker, left margin.
  const double first = layout.isReversed ? layout.rightMargin : layout.leftMargin;
  const double last = layout.isReversed ? layout.leftMargin : layout.rightMargin;
  const double listWidth = std::max(0.0, width - first - last - cue);
  Columns c;
  if (layout.isReversed) {
    c.list = QRectF(first, 0, listWidth, height);
    c.cueMarker = QRectF(first + listWidth, 0, cue, height);
  } else {
    c.cueMarker = QRectF(first, 0, cue, height);
    c.list = QRectF(first + cue, 0, listWidth, height);
  }
  return c;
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

QRectF PrompterTextPainter::cueMarkerRect(const ScriptLayoutResult& layout) {
  const QRectF column = columns(layout).cueMarker;
  const double size = std::max(0.0, layout.cueMarkerSize);
  const double pct = std::clamp(layout.cueMarkerVerticalPercentage, 0.0, 1.0);
  return QRectF(column.center().x() - size / 2.0, column.top() + (column.height() - size) * pct, size, size);
}

std::pair<int, int> PrompterTextPainter::paint(QPainter& painter, const ScriptLayoutResult& layout, double pos,
                                               const QSizeF& window) {
  painter.fillRect(QRectF(QPointF(0, 0), window), layout.backgroundColor);
  const QTransform box = boxTransform(layout, window);
  const Columns cols = columns(layout);
  const auto [first, last] = visibleLines(layout.lines, pos, pos + cols.list.height());

  const QTransform base = painter.transform();
  painter.setTransform(box, true);
  painter.setClipRect(cols.list);
  if (layout.textStyle) {
    painter.setPen(layout.textStyle->color());
    painter.setFont(layout.textStyle->font());
  }
  for (int i = first; i < last; ++i) {
    const LineRecord& line = layout.lines[size_t(i)];
    if (!line.layout || line.text.isEmpty() || line.width <= 0) continue;
    // Each item is the line's box fitted into the list's width, then mirrored about its centre.
    const double fit = std::min(1.0, cols.list.width() / line.width);
    QTransform item = lineTransform(layout, line.width, line.height);
    item *= QTransform::fromScale(fit, fit);
    item *= QTransform::fromTranslate(cols.list.left() + (cols.list.width() - line.width * fit) / 2.0,
                                      line.yPos - pos);
    painter.setTransform(item * box * base);
    line.layout->draw(&painter, QPointF(0, 0));
  }
  painter.setTransform(box * base);
  painter.setClipping(false);

  if (layout.cueMarkerSize > 0 && !layout.cueMarkerImage.isEmpty())
    MaterialIcons::paint(painter, cueMarkerRect(layout), layout.cueMarkerImage, layout.cueMarkerColor,
                         layout.isReversed ? 2 : 0);
  painter.setTransform(base);
  return {first, last};
}
