#include "modules/prompter/models/line_measurer.h"

#include <QTextLine>
#include <QTextOption>
#include <cmath>
#include "modules/prompter/models/prompter_text_style.h"

LineMeasure LineMeasurer::measure(const QString& text, const QList<QTextLayout::FormatRange>& formats,
                                  const PrompterTextStyle& style, double width) {
  LineMeasure m;
  measureInto(m, text, formats, style, width);
  return m;
}

void LineMeasurer::measureInto(LineMeasure& m, const QString& text, const QList<QTextLayout::FormatRange>& formats,
                               const PrompterTextStyle& style, double width) {
  m.endOffsets.clear();
  m.subLineOffsets.clear();
  m.subLineHeights.clear();
  const double lineWidth = std::isfinite(width) && width > 0.0 ? width : 0.0;
  auto layout = std::make_shared<QTextLayout>(text, style.font());
  QTextOption option;
  option.setTextDirection(Qt::LeftToRight);
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout->setTextOption(option);
  // Kept shaped so that painting does not lay the text out again.
  layout->setCacheEnabled(true);
  if (!formats.isEmpty()) layout->setFormats(formats);

  const double scale = style.lineHeightScale();
  double y = 0.0;
  layout->beginLayout();
  for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
    line.setLineWidth(lineWidth);
    // With a line height, the font's own extent is stretched; without, Qt's whole-pixel line height stands.
    const double height = scale == 1.0 ? line.height() : (line.ascent() + line.descent()) * scale;
    // The extra height is shared above and below the text as ascent and descent share it.
    line.setPosition(QPointF(0.0, y + line.ascent() * (scale - 1.0)));
    // A visual line ends at its last character; the next starts right after it.
    m.endOffsets.push_back(line.textStart() + line.textLength() - 1);
    m.subLineOffsets.push_back(y);
    m.subLineHeights.push_back(height);
    y += height;
  }
  layout->endLayout();

  if (m.endOffsets.empty()) {
    const double h = std::ceil(layout->boundingRect().height());
    m.endOffsets.push_back(0);
    m.subLineOffsets.push_back(0.0);
    m.subLineHeights.push_back(std::isfinite(h) && h > 0.0 ? h : 0.0);
    m.height = m.subLineHeights.back();
  } else {
    // The last visual line ends at the line break, which stands right after the text.
    m.endOffsets.back() = text.size();
    // Heights stretched by a line-height factor carry rounding noise that must not add a pixel.
    m.height = std::ceil(y - 1e-6);
  }
  m.layout = std::move(layout);
}
