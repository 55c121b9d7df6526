#include "modules/editor/models/find_replace.h"

#include <QStringMatcher>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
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
      text += QLatin1Char(' ');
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
  format.clearProperty(SoftLineEnds::property);
  return format;
}
}  // namespace

QList<int> FindReplace::search(const QTextDocument& document, const QString& text) {
  QList<int> results;
  if (text.isEmpty()) return results;
  const QStringMatcher matcher(text, Qt::CaseInsensitive);
  QString line;
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    // A line held in pieces is searched whole, its soft line ends read as the blanks they stand for.
    const int start = block.position();
    line = block.text();
    for (QChar end = SoftLineEnds::endOf(block); end != QLatin1Char('\n'); end = SoftLineEnds::endOf(block)) {
      block = block.next();
      line += end;
      line += block.text();
    }
    line.replace(QChar::LineSeparator, QLatin1Char('\n'));
    line += QLatin1Char('\n');
    // After a match at p the next try starts at p + 1: overlapping matches count.
    for (qsizetype p = matcher.indexIn(line, 0); p >= 0; p = matcher.indexIn(line, p + 1))
      results.append(start + int(p));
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
