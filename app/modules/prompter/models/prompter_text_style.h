#pragma once
// The prompter's text style (font, colour, line height) and how a line's rich-text formats map onto it.
#include <QColor>
#include <QFont>
#include <QTextCharFormat>
#include <QTextLayout>
#include <optional>
#include "app_export.h"

class Properties;
class QTextBlock;

class APP_EXPORT PrompterTextStyle {
 public:
  // From the resolved prompter values: font family and size, default text colour, line height
  // (0 = the font's own), and the editor's size that in-text pixel sizes were chosen against.
  static PrompterTextStyle fromProperties(const Properties& properties);
  PrompterTextStyle(const QString& family, double pixelSize, const QColor& color, double lineHeight,
                    double editorPixelSize);

  const QFont& font() const { return _font; }
  const QColor& color() const { return _color; }
  double pixelSize() const { return _pixelSize; }
  // The line height as a multiple of the font size; 0 when the style sets none.
  double lineHeight() const { return _lineHeight; }
  // Factor applied to each visual line's natural height (1 when the style sets no line height).
  double lineHeightScale() const { return _lineHeightScale; }
  // The format a fragment of the editor's document takes in the prompter: its weight, slant,
  // decorations, colours and family; sizes scaled from the editor's size to the prompter's.
  // None for plain text, which needs no range: format ranges double the cost of a layout.
  std::optional<QTextCharFormat> formatFor(const QTextCharFormat& fragment) const;
  // A range per fragment that is not plain (offsets relative to the block). Text without a colour
  // of its own is drawn with the painter's pen, which the screen sets to color().
  QList<QTextLayout::FormatRange> formatsOf(const QTextBlock& block) const;

 private:
  QFont _font;
  QColor _color;
  double _pixelSize = 0.0;
  double _lineHeight = 0.0;
  double _lineHeightScale = 1.0;
  double _editorPixelSize = 0.0;
};
