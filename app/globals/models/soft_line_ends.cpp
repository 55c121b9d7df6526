#include "globals/models/soft_line_ends.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <vector>
#include "globals/models/rich_text_codec.h"

namespace SoftLineEnds {

namespace {
// Cuts the lines from first up to and including last (none when last is invalid: to the end).
void breakLines(QTextDocument& doc, QTextBlock block, const QTextBlock& last, const std::atomic<bool>* cancel) {
  QTextCursor cursor(&doc);
  // Positions, unlike line numbers, stay where they are: each cut turns one blank into one line end.
  const int lastLine = last.isValid() ? last.position() : -1;
  for (; block.isValid(); block = block.next()) {
    const bool atLast = lastLine >= 0 && block.position() >= lastLine;
    if (block.length() > longLineLength) {
      if (cancel && cancel->load(std::memory_order_relaxed)) throw RichTextCodec::FillCancelled();
      const QString text = block.text();
      std::vector<qsizetype> blanks;
      for (qsizetype start = 0; text.size() - start > longLineLength;) {
        qsizetype blank = text.lastIndexOf(QLatin1Char(' '), start + pieceLength);
        if (blank <= start) blank = text.indexOf(QLatin1Char(' '), start + pieceLength);
        // A stretch without a blank, or a last piece too short to be worth it, stays as it is.
        if (blank < 0 || text.size() - blank <= pieceLength / 2) break;
        blanks.push_back(blank);
        start = blank + 1;
      }
      const int line = block.position();
      const QTextBlockFormat format = block.blockFormat();
      // From the last to the first, so that the places of those still to do stay where they are.
      for (auto it = blanks.rbegin(); it != blanks.rend(); ++it) {
        const int at = line + int(*it);
        // The line end takes the blank's own format, which is what it is written back as.
        cursor.setPosition(at + 1);
        QTextCharFormat soft = cursor.charFormat();
        soft.setProperty(property, true);
        cursor.setPosition(at, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        cursor.insertBlock(format, soft);
      }
      if (!blanks.empty()) block = doc.findBlock(line + int(text.size()));
    }
    if (atLast) break;
  }
}
}  // namespace

void breakLongLines(QTextDocument& doc, const std::atomic<bool>* cancel) { breakLines(doc, doc.begin(), QTextBlock(), cancel); }

void breakLongLines(QTextDocument& doc, int from, int to) {
  const int end = doc.characterCount() - 1;
  QTextCursor group(&doc);
  group.beginEditBlock();
  breakLines(doc, doc.findBlock(std::clamp(from, 0, end)), doc.findBlock(std::clamp(to, 0, end)), nullptr);
  group.endEditBlock();
}

bool continuesLine(const QTextBlock& block) {
  return block.isValid() && block.position() > 0 && block.charFormat().boolProperty(property);
}

bool mayHold(const QTextDocument& doc) {
  const QList<QTextFormat> formats = doc.allFormats();
  return std::any_of(formats.begin(), formats.end(),
                     [](const QTextFormat& f) { return f.isCharFormat() && f.hasProperty(property); });
}

QChar endOf(const QTextBlock& block) {
  return continuesLine(block.next()) ? QChar(QLatin1Char(' ')) : QChar(QLatin1Char('\n'));
}

void join(QTextDocument& doc) {
  if (!mayHold(doc)) return;
  std::vector<int> ends;
  for (QTextBlock block = doc.begin(); block.isValid(); block = block.next())
    if (continuesLine(block)) ends.push_back(block.position() - 1);
  QTextCursor cursor(&doc);
  cursor.beginEditBlock();
  // One position for one: the places of the others stay where they are.
  for (const int at : ends) {
    cursor.setPosition(at + 1);
    QTextCharFormat blank = cursor.block().charFormat();
    blank.clearProperty(property);
    cursor.setPosition(at, QTextCursor::KeepAnchor);
    cursor.insertText(QStringLiteral(" "), blank);
  }
  cursor.endEditBlock();
}

std::unique_ptr<QTextDocument> joinedCopy(const QTextDocument& doc) {
  if (!mayHold(doc)) return nullptr;
  std::unique_ptr<QTextDocument> copy(doc.clone());
  copy->setUndoRedoEnabled(false);
  join(*copy);
  copy->setModified(false);
  return copy;
}

QTextCursor wholeLines(const QTextCursor& cursor) {
  const QTextDocument* doc = cursor.document();
  QTextBlock first = doc->findBlock(cursor.selectionStart());
  while (continuesLine(first)) first = first.previous();
  QTextBlock last = doc->findBlock(cursor.selectionEnd());
  while (continuesLine(last.next())) last = last.next();
  QTextCursor lines(cursor);
  lines.setPosition(first.position());
  lines.setPosition(last.position() + last.length() - 1, QTextCursor::KeepAnchor);
  return lines;
}

}  // namespace SoftLineEnds
