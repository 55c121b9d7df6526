#include "modules/prompter/models/line_measurer.h"

#include <QTextBoundaryFinder>
#include <QTextLine>
#include <QTextOption>
#include <algorithm>
#include <cmath>
#include <optional>
#include "modules/prompter/models/prompter_text_style.h"

namespace {
// Every break opportunity but a few (after hyphens, between ideographs) follows a blank, so a line
// without a long stretch free of blanks needs no search for its runs.
bool hasLongStretchWithoutBlank(const QString& text, qsizetype length) {
  qsizetype stretch = 0;
  for (const QChar c : text) {
    stretch = c.isSpace() ? 0 : stretch + 1;
    if (stretch >= length) return true;
  }
  return false;
}

// Where the run of characters that starts at a visual line ends: the next position at which the
// line may break. Each character is looked at once over the whole line, so the search is linear.
class BreakFinder {
 public:
  explicit BreakFinder(const QString& text) : _text(text) {}

  qsizetype runFrom(qsizetype start) {
    if (start >= _runEnd) {
      if (!_finder) _finder.emplace(QTextBoundaryFinder::Line, _text);
      _finder->setPosition(start);
      const qsizetype next = _finder->toNextBoundary();
      _runEnd = next < 0 ? _text.size() : next;
    }
    return _runEnd - start;
  }

 private:
  const QString& _text;
  std::optional<QTextBoundaryFinder> _finder;
  qsizetype _runEnd = 0;
};
}  // namespace

int LineMeasurer::longRunLength(const PrompterTextStyle& style, double width) {
  // Even narrow letters take a sixth of the font size or so: a run this long always overflows a
  // line, so breaking it anywhere wraps it where breaking at its end would have failed anyway.
  const double perLine = std::isfinite(width) && width > 0.0 ? width / std::max(1.0, style.pixelSize()) : 0.0;
  return int(std::clamp(8.0 * perLine, 256.0, 65536.0));
}

LineMeasure LineMeasurer::measure(const QString& text, const QList<QTextLayout::FormatRange>& formats,
                                  const PrompterTextStyle& style, double width, Qt::Alignment alignment) {
  LineMeasure m;
  measureInto(m, text, formats, style, width, alignment);
  return m;
}

void LineMeasurer::measureInto(LineMeasure& m, const QString& text, const QList<QTextLayout::FormatRange>& formats,
                               const PrompterTextStyle& style, double width, Qt::Alignment alignment) {
  m.endOffsets.clear();
  m.subLineOffsets.clear();
  m.subLineHeights.clear();
  const double lineWidth = std::isfinite(width) && width > 0.0 ? width : 0.0;
  auto layout = std::make_shared<QTextLayout>(text, style.font());
  QTextOption option;
  option.setTextDirection(Qt::LeftToRight);
  const Qt::Alignment horizontal = alignment & Qt::AlignHorizontal_Mask;
  option.setAlignment(horizontal == Qt::Alignment() ? Qt::Alignment(Qt::AlignLeft) : horizontal);
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout->setTextOption(option);
  // Kept shaped so that painting does not lay the text out again.
  layout->setCacheEnabled(true);
  if (!formats.isEmpty()) layout->setFormats(formats);

  // The wrap mode is read as each visual line is made, so it can change from one to the next.
  QTextOption anywhere = option;
  anywhere.setWrapMode(QTextOption::WrapAnywhere);
  const qsizetype longRun = longRunLength(style, lineWidth);
  std::optional<BreakFinder> breaks;
  if (text.size() >= longRun && hasLongStretchWithoutBlank(text, longRun)) breaks.emplace(text);
  bool breakingAnywhere = false;
  qsizetype next = 0;  // where the next visual line starts

  const double scale = style.lineHeightScale();
  // A visual line of nothing but embeds whose stand-ins have no size (kinds of embed this system
  // does not draw) would measure no height at all: it takes an empty line's, as in the editor.
  std::optional<double> emptyLineHeight;
  auto atLeastAnEmptyLine = [&](double height) {
    if (height > 0.0 || text.isEmpty()) return height;
    if (!emptyLineHeight) emptyLineHeight = measure(QString(), {}, style, lineWidth, alignment).height;
    return *emptyLineHeight;
  };
  double y = 0.0;
  layout->beginLayout();
  for (;;) {
    if (breaks) {
      const bool inLongRun = next < text.size() && breaks->runFrom(next) >= longRun;
      if (inLongRun != breakingAnywhere) {
        breakingAnywhere = inLongRun;
        layout->setTextOption(inLongRun ? anywhere : option);
      }
    }
    QTextLine line = layout->createLine();
    if (!line.isValid()) break;
    line.setLineWidth(lineWidth);
    // With a line height, the font's own extent is stretched; without, Qt's whole-pixel line height stands.
    const double height = atLeastAnEmptyLine(scale == 1.0 ? line.height() : (line.ascent() + line.descent()) * scale);
    // The extra height is shared above and below the text as ascent and descent share it.
    line.setPosition(QPointF(0.0, y + line.ascent() * (scale - 1.0)));
    // A visual line ends at its last character; the next starts right after it.
    m.endOffsets.push_back(line.textStart() + line.textLength() - 1);
    m.subLineOffsets.push_back(y);
    m.subLineHeights.push_back(height);
    y += height;
    next = line.textStart() + line.textLength();
  }
  layout->endLayout();
  if (breakingAnywhere) layout->setTextOption(option);

  if (m.endOffsets.empty()) {
    const double h = std::ceil(layout->boundingRect().height());
    m.endOffsets.push_back(0);
    m.subLineOffsets.push_back(0.0);
    m.subLineHeights.push_back(atLeastAnEmptyLine(std::isfinite(h) && h > 0.0 ? h : 0.0));
    m.height = m.subLineHeights.back();
  } else {
    // The last visual line ends at the line break, which stands right after the text.
    m.endOffsets.back() = text.size();
    // Heights stretched by a line-height factor carry rounding noise that must not add a pixel.
    m.height = std::ceil(y - 1e-6);
  }
  m.layout = std::move(layout);
}
