#include "modules/editor/models/find_replace.h"

#include <QStringMatcher>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <deque>
#include "globals/models/soft_line_ends.h"

namespace {
// The characters the text component keeps at the start and end of a frame (a table, a cell).
constexpr char16_t beginningOfFrame = 0xfdd0;
constexpr char16_t endOfFrame = 0xfdd1;

// The document's text from offset over length positions, as the search reads it: whatever ends a
// block is a line feed (but for a soft one, which is the blank it stands for), also the marks at a
// table's or frame's edges, and so is a line break inside a block (a pasted <br>, Shift+Return),
// which the prompter and the exports break at too.
QString textAt(const QTextDocument& document, int offset, int length) {
  QString text;
  text.reserve(length);
  const int end = document.characterCount();
  const bool soft = SoftLineEnds::mayHold(document);
  for (int i = offset; i < offset + length && i < end; ++i) {
    const QChar ch = document.characterAt(i);
    const bool lineEnd = ch == QChar::ParagraphSeparator || ch == QChar::LineSeparator ||
                         ch.unicode() == beginningOfFrame || ch.unicode() == endOfFrame;
    if (ch == QChar::ParagraphSeparator && soft && SoftLineEnds::continuesLine(document.findBlock(i + 1)))
      text += SoftLineEnds::standsFor(document.findBlock(i + 1));
    else
      text += lineEnd ? QChar(QLatin1Char('\n')) : ch;
  }
  return text;
}

// What the replacement is written in: the match's own format, but never an embed's, so that
// text put over a match that ends on a bookmark does not turn into one.
QTextCharFormat insertionFormat(const QTextCursor& cursor) {
  QTextCharFormat format = cursor.charFormat();
  if (format.objectType() != QTextFormat::NoObject) return QTextCharFormat();
  // Nor a soft line end's: a line end in the replacement is a line end.
  return SoftLineEnds::withoutMark(format);
}

struct Line {
  int start = 0;
  QString text;
};

// The line that starts at block, with its line feed, and block moved past it. A line held in pieces
// is read whole, its soft line ends as the blanks they stand for; a line break inside a line reads
// as a line feed.
bool readLine(QTextBlock& block, Line& line) {
  if (!block.isValid()) return false;
  line.start = block.position();
  line.text = block.text();
  for (QChar end = SoftLineEnds::endOf(block); end != QLatin1Char('\n'); end = SoftLineEnds::endOf(block)) {
    block = block.next();
    line.text += end;
    line.text += block.text();
  }
  line.text.replace(QChar::LineSeparator, QLatin1Char('\n'));
  line.text += QLatin1Char('\n');
  block = block.next();
  return true;
}
}  // namespace

QList<int> FindReplace::search(const QTextDocument& document, const QString& text) {
  QList<int> results;
  if (text.isEmpty()) return results;
  const QStringMatcher matcher(text, Qt::CaseInsensitive);
  // A search that holds line ends is tried on each line together with as many lines after it.
  const qsizetype following = text.count(QLatin1Char('\n'));
  std::deque<Line> window;
  QTextBlock block = document.begin();
  for (Line line; qsizetype(window.size()) <= following && readLine(block, line);) window.push_back(std::move(line));
  QString joined;
  while (!window.empty()) {
    const Line& first = window.front();
    if (following > 0) {
      joined.clear();
      for (const Line& line : window) joined += line.text;
    }
    const QString& searched = following > 0 ? joined : first.text;
    // After a match at p the next try starts at p + 1: overlapping matches count.
    for (qsizetype p = matcher.indexIn(searched, 0); p >= 0 && p < first.text.size(); p = matcher.indexIn(searched, p + 1)) {
      const int offset = first.start + int(p);
      // Across the edge of a table's cell the positions run on past marks the lines do not show.
      if (following == 0 || matchesAt(document, offset, text)) results.append(offset);
    }
    window.pop_front();
    if (Line line; readLine(block, line)) window.push_back(std::move(line));
  }
  return results;
}

bool FindReplace::matchesAt(const QTextDocument& document, int offset, const QString& text) {
  if (text.isEmpty() || offset < 0 || offset + text.size() > document.characterCount()) return false;
  // The same comparison as the search's, so a fresh result always passes.
  return QStringMatcher(text, Qt::CaseInsensitive).indexIn(textAt(document, offset, int(text.size()))) == 0;
}

void FindReplace::replaceAt(QTextDocument& document, int offset, int length, const QString& replacement) {
  const int last = document.characterCount() - 1;
  QTextCursor cursor(&document);
  cursor.setPosition(std::clamp(offset, 0, last));
  cursor.setPosition(std::clamp(offset + length, 0, last), QTextCursor::KeepAnchor);
  cursor.insertText(replacement, insertionFormat(cursor));
}

int FindReplace::replaceAll(QTextDocument& document, const QString& text, const QString& replacement) {
  if (text.isEmpty()) return 0;
  const QList<int> found = search(document, text);
  QList<int> taken;
  for (int offset : found)
    if (taken.isEmpty() || offset >= taken.last() + text.size()) taken.append(offset);
  QTextCursor step(&document);
  step.beginEditBlock();
  // From the end backwards, so the offsets still to come stay where they were found.
  for (auto it = taken.crbegin(); it != taken.crend(); ++it) replaceAt(document, *it, int(text.size()), replacement);
  step.endEditBlock();
  return int(taken.size());
}
