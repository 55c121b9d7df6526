#pragma once
// One laid-out line of the prompter's script: its block, its place in the scroll range and the
// visual sub-lines it wraps into, with the measured text layout the prompter screen paints.
#include <QString>
#include <QTextBlock>
#include <QVarLengthArray>
#include <memory>
#include <vector>

class QTextLayout;

// Offsets in the laid-out script's plain text, both ends inclusive.
struct SubLineRange {
  qsizetype start = 0;
  qsizetype end = 0;
  bool operator==(const SubLineRange&) const = default;
};

// A sub-line's top (absolute in the scroll range) and height.
struct SubLineExtent {
  double yPos = 0.0;
  double yHeight = 0.0;
  bool operator==(const SubLineExtent&) const = default;
};

struct LineRecord {
  // The line's block in the source script; invalid for a filler line that only the layout adds.
  // A bookmark line's block still holds the embed that its text leaves out.
  QTextBlock line;
  QString text;  // the line's text in the laid-out script, without its line break
  double yPos = 0.0;
  double width = 0.0;
  double height = 0.0;
  // Parallel lists, one entry per sub-line. Most lines do not wrap: their one entry is kept in
  // the record itself, which spares a script's layout four allocations a line.
  template <typename T>
  using SubLines = QVarLengthArray<T, 1>;
  SubLines<SubLineRange> offsetRanges;
  SubLines<SubLineExtent> subLineExtents;
  SubLines<QString> subLineTexts;
  SubLines<int> subLineIndexes;  // counted over the whole script from 1
  // Laid out once at the line's width with its QTextLine positions relative to the line's top;
  // glyphs are cached so painting reuses the shaping. Shared so records copy cheaply.
  std::shared_ptr<const QTextLayout> layout;

  int subLineCount() const { return static_cast<int>(offsetRanges.size()); }
};
