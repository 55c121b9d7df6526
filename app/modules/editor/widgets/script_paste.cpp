#include "modules/editor/widgets/script_paste.h"

#include <QList>
#include <QPointer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextTable>
#include <algorithm>
#include "core/utils/import_file.h"

namespace {
QTextTable* firstTable(QTextFrame* frame) {
  for (QTextFrame* child : frame->childFrames()) {
    if (auto* table = qobject_cast<QTextTable*>(child)) return table;
    if (QTextTable* inner = firstTable(child)) return inner;
  }
  return nullptr;
}

QTextDocumentFragment lineOf(const QTextBlock& block) {
  QTextCursor range(block);
  range.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
  return range.selection();
}

void appendLines(QTextFrame* frame, QList<QTextDocumentFragment>& lines);

// The lines of a cell or frame. Beside a table inside it the text component keeps an empty line
// before and after as its frame's frame; those belong to the table, not to the text.
void appendLines(QTextFrame::iterator it, QList<QTextDocumentFragment>& lines) {
  bool holdsFrames = false;
  for (QTextFrame::iterator look = it; !look.atEnd(); ++look)
    if (look.currentFrame()) holdsFrames = true;
  for (; !it.atEnd(); ++it) {
    if (QTextFrame* inner = it.currentFrame()) {
      appendLines(inner, lines);
      continue;
    }
    const QTextBlock block = it.currentBlock();
    if (holdsFrames && block.length() <= 1) continue;
    lines.append(lineOf(block));
  }
}

void appendLines(QTextFrame* frame, QList<QTextDocumentFragment>& lines) {
  auto* table = qobject_cast<QTextTable*>(frame);
  if (!table) {
    appendLines(frame->begin(), lines);
    return;
  }
  for (int row = 0; row < table->rows(); ++row)
    for (int column = 0; column < table->columns(); ++column) {
      const QTextTableCell cell = table->cellAt(row, column);
      // A cell spread over several rows or columns is read once, where it starts.
      if (cell.row() == row && cell.column() == column) appendLines(cell.begin(), lines);
    }
}

bool mayChange(QChar c) { return ImportFile::isOtherLineEnd(c.unicode()) || ImportFile::isDroppedControl(c.unicode()); }
}  // namespace

std::unique_ptr<QTextDocument> ScriptPaste::fromHtml(const QString& html, const QTextDocument* resources) {
  auto scratch = std::make_unique<QTextDocument>();
  scratch->setUndoRedoEnabled(false);
  QTextCursor(scratch.get()).insertFragment(QTextDocumentFragment::fromHtml(html, resources));
  // Pictures and other objects have no place in a script.
  for (QTextCursor found = scratch->find(QString(QChar::ObjectReplacementCharacter)); !found.isNull();
       found = scratch->find(QString(QChar::ObjectReplacementCharacter), found))
    found.removeSelectedText();
  cutTablesIntoLines(*scratch);
  // A <br> comes in as a line break inside its paragraph; in a script it ends a line, and a line
  // that held a page of them would be laid out in one go.
  toScriptLines(*scratch);
  return scratch;
}

void ScriptPaste::cutTablesIntoLines(QTextDocument& document) {
  while (QTextTable* table = firstTable(document.rootFrame())) {
    QList<QTextDocumentFragment> lines;
    appendLines(table, lines);
    // The frame goes with the marks at its edges, which also end the line before it and start the
    // line after it; its place takes the cells' lines.
    QTextCursor cursor(&document);
    cursor.setPosition(table->firstPosition() - 1);
    cursor.setPosition(table->lastPosition() + 1, QTextCursor::KeepAnchor);
    const QPointer<QTextTable> removed(table);
    cursor.removeSelectedText();
    if (removed) return;  // a frame the text component would not let go of stays as it came
    for (const QTextDocumentFragment& line : std::as_const(lines)) {
      cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
      cursor.insertFragment(line);
    }
    cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
  }
}

void ScriptPaste::toScriptLines(QTextDocument& document) {
  QTextCursor cursor(&document);
  // From the last line to the first, so that the places still to do stay where they are.
  for (QTextBlock block = document.lastBlock(); block.isValid();) {
    const QString text = block.text();
    const int line = block.position();
    if (std::any_of(text.begin(), text.end(), mayChange)) {
      // The lines a line break made stand as close as they stood: the paragraph's room above goes
      // to its first line only, its room below to its last.
      const QTextBlockFormat format = block.blockFormat();
      QTextBlockFormat inner = format, last = format;
      inner.setTopMargin(0);
      inner.setBottomMargin(0);
      last.setTopMargin(0);
      bool split = false;
      for (qsizetype i = text.size() - 1; i >= 0; --i) {
        if (!mayChange(text.at(i))) continue;
        // A CR at the end of a line ends the same line as the line end after it.
        const char16_t c = text.at(i).unicode();
        const bool endsLine = ImportFile::isOtherLineEnd(c) && !(c == '\r' && i + 1 == text.size());
        cursor.setPosition(line + int(i));
        cursor.setPosition(line + int(i) + 1, QTextCursor::KeepAnchor);
        const QTextCharFormat charFormat = cursor.charFormat();
        cursor.removeSelectedText();
        if (!endsLine) continue;
        cursor.insertBlock(split ? inner : last, charFormat);
        split = true;
      }
      if (split) {
        QTextBlockFormat first = format;
        first.setBottomMargin(0);
        cursor.setPosition(line);
        cursor.setBlockFormat(first);
      }
    }
    block = document.findBlock(line).previous();
  }
}
