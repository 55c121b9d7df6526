#pragma once
// Lays one line of text out at a width and reads its visual lines: where each ends, its offset
// within the line and its height, and the whole line's height rounded up to a pixel.
#include <QList>
#include <QString>
#include <QTextLayout>
#include <memory>
#include <vector>
#include "app_export.h"

class PrompterTextStyle;

struct LineMeasure {
  std::vector<qsizetype> endOffsets;  // relative to the line; the last is the line break's
  std::vector<double> subLineOffsets;  // running sums of the heights, from 0
  std::vector<double> subLineHeights;
  double height = 0.0;
  std::shared_ptr<const QTextLayout> layout;
};

class APP_EXPORT LineMeasurer {
 public:
  LineMeasurer() = delete;
  // A width that is not finite and positive lays the text out at width 0 (one break opportunity per line).
  // The alignment is the line's own (left, centre, right or justify), applied where the layout is drawn.
  static LineMeasure measure(const QString& text, const QList<QTextLayout::FormatRange>& formats,
                             const PrompterTextStyle& style, double width, Qt::Alignment alignment = Qt::AlignLeft);
  // The same into out, whose lists keep their capacity from one line to the next.
  static void measureInto(LineMeasure& out, const QString& text, const QList<QTextLayout::FormatRange>& formats,
                          const PrompterTextStyle& style, double width, Qt::Alignment alignment = Qt::AlignLeft);

  // Visual lines that start this many characters or more before the next break opportunity are
  // broken anywhere: wrapping at word boundaries looks ahead to the end of the word for every
  // visual line, which makes a long unbroken run cost the square of its length.
  static int longRunLength(const PrompterTextStyle& style, double width);
};
