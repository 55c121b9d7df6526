#pragma once
// The prompter's text style (font, colour, line height) and how a line's rich-text formats map onto it.
#include <QColor>
#include <QFont>
#include <QTextCharFormat>
#include <QTextLayout>
#include <optional>
#include <vector>
#include "app_export.h"

class Properties;
class QTextBlock;
class QTextDocument;
class QTextFragment;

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

  // formatFor() of each format a document's fragments use, kept while one layout walks the
  // document: a script's thousands of fragments share a handful of formats, and a line that
  // reuses a format object lets the text layout reuse its hash as well. Starts over for another
  // document or style; only for a document that does not change while it is used.
  class FormatCache {
   public:
    std::optional<QTextCharFormat> formatFor(const PrompterTextStyle& style, const QTextDocument* document,
                                             const QTextFragment& fragment);

   private:
    const PrompterTextStyle* _style = nullptr;
    const QTextDocument* _document = nullptr;
    std::vector<std::optional<std::optional<QTextCharFormat>>> _byIndex;
  };
  // The same; with text, also the block's text, gathered in the same walk over its fragments
  // (finding them is a search of the document's tree that QTextBlock::text() would make again).
  QList<QTextLayout::FormatRange> formatsOf(const QTextBlock& block, FormatCache& cache, QString* text = nullptr) const;

 private:
  QFont _font;
  QColor _color;
  double _pixelSize = 0.0;
  double _lineHeight = 0.0;
  double _lineHeightScale = 1.0;
  double _editorPixelSize = 0.0;
};
