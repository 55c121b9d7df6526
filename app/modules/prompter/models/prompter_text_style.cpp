/*
 * Builds the prompter's base font, colour and line-height stretch from resolved properties, and
 * translates the rich-text formats of the editor's document into the prompter's scale. formatFor
 * keeps only the attributes that differ from plain text. It rescales sizes either from the
 * editor's named size steps or in proportion to the editor's pixel size. formatsOf walks a block's
 * fragments in order, turns each non-plain one into a block-relative format range, and can gather
 * the block's text in the same pass. FormatCache memoises formatFor by the document's char-format
 * index for as long as the style and the document stay the same.
 */
#include "modules/prompter/models/prompter_text_style.h"

#include <QFontMetricsF>
#include <QTextBlock>
#include <cmath>
#include "globals/models/properties.h"

namespace {
// The editor's named sizes, as shares of the base size.
double sizeAdjustmentFactor(int step) {
  // Any step outside -1, 1 and 2, including 0, keeps the base size.
  switch (step) {
    case -1: return 0.75;
    case 1: return 1.5;
    case 2: return 2.5;
    default: return 1.0;
  }
}

// Rounds to the nearest pixel and clamps into 1..4096. NaN, infinities and anything below 1 give
// 1, 37.5 gives 38, and 5000 gives 4096.
int pixelSizeOf(double size) {
  if (!std::isfinite(size) || size < 1.0) return 1;
  return size > 4096.0 ? 4096 : static_cast<int>(std::lround(size));
}
}  // namespace

PrompterTextStyle PrompterTextStyle::fromProperties(const Properties& p) {
  return PrompterTextStyle(p.prompterFontName().value, p.prompterFontSize().value,
                           QColor::fromRgba(p.prompterDefaultTextColor().value.value), p.prompterFontHeight().value,
                           p.editorFontSize().value);
}

// The pixel size is clamped and rounded first, so _pixelSize always holds a whole number in
// 1..4096. A non-finite or non-positive line height or editor size becomes 0, meaning unset.
PrompterTextStyle::PrompterTextStyle(const QString& family, double pixelSize, const QColor& color, double lineHeight,
                                     double editorPixelSize)
    : _color(color),
      _pixelSize(pixelSizeOf(pixelSize)),
      _lineHeight(std::isfinite(lineHeight) && lineHeight > 0.0 ? lineHeight : 0.0),
      _editorPixelSize(std::isfinite(editorPixelSize) && editorPixelSize > 0.0 ? editorPixelSize : 0.0) {
  _font.setFamilies(QStringList{family});
  _font.setPixelSize(static_cast<int>(_pixelSize));
  if (_lineHeight > 0.0) {
    // Each visual line is stretched so that a line of the base font is lineHeight x size high.
    const double natural = QFontMetricsF(_font).ascent() + QFontMetricsF(_font).descent();
    // For example, line height 1.2 at 40 px with a natural height of 46 px gives a scale of
    // 1.2*40/46 ≈ 1.043. A zero natural height leaves the scale at 1.
    if (natural > 0.0) _lineHeightScale = _lineHeight * _pixelSize / natural;
  }
}

// Starts from an empty format and copies in only what is set, so the result is empty exactly when
// nothing was copied. any records whether a single attribute was taken.
std::optional<QTextCharFormat> PrompterTextStyle::formatFor(const QTextCharFormat& f) const {
  QTextCharFormat out;
  bool any = false;
  auto mark = [&any] { any = true; };
  // Weight counts whenever the property is present, even if it equals the normal weight. Italic
  // and the decorations count only when true.
  if (f.hasProperty(QTextFormat::FontWeight)) out.setFontWeight(f.fontWeight()), mark();
  if (f.fontItalic()) out.setFontItalic(true), mark();
  if (f.fontUnderline()) out.setFontUnderline(true), mark();
  if (f.fontStrikeOut()) out.setFontStrikeOut(true), mark();
  if (f.hasProperty(QTextFormat::ForegroundBrush) && f.foreground().style() != Qt::NoBrush)
    out.setForeground(f.foreground()), mark();
  if (f.hasProperty(QTextFormat::BackgroundBrush) && f.background().style() != Qt::NoBrush)
    out.setBackground(f.background()), mark();
  if (f.hasProperty(QTextFormat::FontFamilies)) {
    const QStringList families = f.fontFamilies().toStringList();
    // An empty family list, or one whose first name is empty, keeps the base family.
    if (!families.isEmpty() && !families.first().isEmpty()) out.setFontFamilies(families), mark();
  }
  // A named size step wins over an explicit pixel size: step 1 at a 40 px base gives 60 px. An
  // explicit pixel size is scaled only when the editor size is known, so 24 px in a 16 px editor
  // at a 40 px base gives 60 px. Without an editor size the pixel size is dropped.
  if (f.hasProperty(QTextFormat::FontSizeAdjustment)) {
    out.setProperty(QTextFormat::FontPixelSize,
                    pixelSizeOf(_pixelSize * sizeAdjustmentFactor(f.intProperty(QTextFormat::FontSizeAdjustment))));
    mark();
  } else if (f.hasProperty(QTextFormat::FontPixelSize) && _editorPixelSize > 0.0) {
    // Sizes were picked beside the editor's text, so they keep their proportion to it.
    out.setProperty(QTextFormat::FontPixelSize,
                    pixelSizeOf(f.intProperty(QTextFormat::FontPixelSize) * _pixelSize / _editorPixelSize));
    mark();
  }
  // With nothing copied, the caller adds no range for this fragment.
  if (!any) return std::nullopt;
  return out;
}

// Uses a throwaway cache, so a format repeated within the block is computed once, but nothing is
// kept across calls.
QList<QTextLayout::FormatRange> PrompterTextStyle::formatsOf(const QTextBlock& block) const {
  FormatCache cache;
  return formatsOf(block, cache);
}

std::optional<QTextCharFormat> PrompterTextStyle::FormatCache::formatFor(const PrompterTextStyle& style,
                                                                        const QTextDocument* document,
                                                                        const QTextFragment& fragment) {
  // Indexes only mean something within one document, and the results depend on the style, so a
  // change of either pointer empties the cache.
  if (_style != &style || _document != document) {
    _byIndex.clear();
    _style = &style;
    _document = document;
  }
  const int index = fragment.charFormatIndex();
  // A negative index cannot address the vector, so the format is computed each time and not
  // cached.
  if (index < 0) return style.formatFor(fragment.charFormat());
  if (size_t(index) >= _byIndex.size()) _byIndex.resize(size_t(index) + 1);
  auto& slot = _byIndex[size_t(index)];
  // The outer optional marks a filled slot and the inner one is the result, so a cached nullopt
  // for plain text is not recomputed.
  if (!slot) slot = style.formatFor(fragment.charFormat());
  return *slot;
}

// start is the running offset of each fragment within the block. Invalid or empty fragments are
// skipped without advancing it.
QList<QTextLayout::FormatRange> PrompterTextStyle::formatsOf(const QTextBlock& block, FormatCache& cache,
                                                             QString* text) const {
  QList<QTextLayout::FormatRange> ranges;
  if (text) text->clear();
  const QTextDocument* document = block.document();
  int start = 0;  // fragments follow one another from the block's start
  for (auto it = block.begin(); !it.atEnd(); ++it) {
    const QTextFragment fragment = it.fragment();
    const int length = fragment.isValid() ? fragment.length() : 0;
    if (length <= 0) continue;
    if (text) {
      // A line of one fragment, the usual case, takes the fragment's text as it is.
      if (start == 0) *text = fragment.text();
      else text->append(fragment.text());
    }
    // Plain fragments add no range but still advance start, so later ranges keep correct offsets.
    if (std::optional<QTextCharFormat> format = cache.formatFor(*this, document, fragment))
      ranges.append({start, length, std::move(*format)});
    start += length;
  }
  return ranges;
}
