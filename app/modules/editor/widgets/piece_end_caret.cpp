#include "modules/editor/widgets/piece_end_caret.h"

#include <QKeyEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextList>
#include <optional>
#include "globals/models/soft_line_ends.h"

namespace {
struct Deletion {
  QTextCursor taken;
  bool codePoint = false;  // Backspace: one code point, a mark at a time, not a whole character
};

// What a key that deletes takes at cursor (no selection), as the text component works it out;
// none for other keys, and for a Backspace the component spends on a list or an indent instead.
std::optional<Deletion> deletedBy(QKeyEvent* event, const QTextCursor& cursor) {
  QTextCursor taken(cursor);
  const auto move = [&taken](QTextCursor::MoveOperation operation) {
    taken.movePosition(operation, QTextCursor::KeepAnchor);
  };
  const bool plainBackspace =
      event->key() == Qt::Key_Backspace && !(event->modifiers() & ~(Qt::ShiftModifier | Qt::GroupSwitchModifier));
  if (plainBackspace || event->matches(QKeySequence::Backspace)) {
    if (cursor.atBlockStart() && (cursor.currentList() || cursor.blockFormat().indent() > 0)) return std::nullopt;
    // One code point back: both halves of a pair of surrogates.
    const QTextDocument& doc = *cursor.document();
    const int at = cursor.position();
    if (at == 0) return std::nullopt;
    const bool pair = at >= 2 && doc.characterAt(at - 1).isLowSurrogate() && doc.characterAt(at - 2).isHighSurrogate();
    taken.setPosition(at - (pair ? 2 : 1), QTextCursor::KeepAnchor);
    return Deletion{taken, true};
  } else if (event->matches(QKeySequence::Delete)) {
    move(QTextCursor::NextCharacter);
  } else if (event->matches(QKeySequence::DeleteEndOfWord)) {
    move(QTextCursor::NextWord);
  } else if (event->matches(QKeySequence::DeleteStartOfWord)) {
    move(QTextCursor::PreviousWord);
  } else if (event->matches(QKeySequence::DeleteEndOfLine)) {
    const QTextBlock block = cursor.block();
    move(cursor.position() == block.position() + block.length() - 2 ? QTextCursor::Right : QTextCursor::EndOfBlock);
  } else {
    return std::nullopt;
  }
  return Deletion{taken, false};
}
}  // namespace

PieceEndCaret::PieceEndCaret(QTextEdit* edit) : QObject(edit), _edit(edit) {
  _last = edit->textCursor().position();
  connect(edit, &QTextEdit::cursorPositionChanged, this, &PieceEndCaret::_onCaretMoved);
  // A selection's anchor set anew where the caret stays tells only that the selection changed.
  connect(edit, &QTextEdit::selectionChanged, this, &PieceEndCaret::_onCaretMoved);
}

void PieceEndCaret::_onCaretMoved() {
  if (!_edit || _moving) return;
  QTextCursor caret = _edit->textCursor();
  const QTextDocument& doc = *_edit->document();
  int position = caret.position(), anchor = caret.anchor();
  if (SoftLineEnds::insideCharacter(doc, position)) {
    // Moved on from the character's start (a step to the right, a selection grown by one) it goes
    // past the character; come from anywhere else, it stops before it, as at the end of a row.
    const int start = SoftLineEnds::characterStart(doc, position);
    position = (_last >= start && _last < position) || start == position ? position + 1 : start;
  }
  // A selection that begins or ends inside a character takes all of it.
  if (!caret.hasSelection()) anchor = position;
  else if (SoftLineEnds::insideCharacter(doc, anchor))
    anchor = anchor < position ? SoftLineEnds::characterStart(doc, anchor) : anchor + 1;
  _last = position;
  if (position == caret.position() && anchor == caret.anchor()) return;
  caret.setPosition(anchor);
  caret.setPosition(position, QTextCursor::KeepAnchor);
  _moving = true;
  _edit->setTextCursor(caret);
  _moving = false;
}

bool PieceEndCaret::deleteKey(QKeyEvent* event) {
  if (!_edit || _edit->isReadOnly()) return false;
  const QTextCursor caret = _edit->textCursor();
  if (caret.hasSelection()) return false;
  const std::optional<Deletion> deletion = deletedBy(event, caret);
  if (!deletion || !deletion->taken.hasSelection()) return false;
  QTextDocument& doc = *_edit->document();
  const int from = deletion->taken.selectionStart(), to = deletion->taken.selectionEnd();
  int start = from, end = to;
  if (SoftLineEnds::insideCharacter(doc, end)) end += 1;
  if (SoftLineEnds::insideCharacter(doc, start)) {
    const bool lowHalf = SoftLineEnds::standsFor(doc.findBlock(start + 1)).isLowSurrogate();
    if (!deletion->codePoint) start = SoftLineEnds::characterStart(doc, start);
    else if (lowHalf && start > 0 && doc.characterAt(start - 1).isHighSurrogate()) start -= 1;
  }
  if (start == from && end == to) return false;
  QTextCursor cut(&doc);
  cut.setPosition(start);
  cut.setPosition(end, QTextCursor::KeepAnchor);
  // A group of its own, as a key's edit near a bookmark is, so that what follows the edit goes with it.
  cut.beginEditBlock();
  cut.removeSelectedText();
  cut.endEditBlock();
  _edit->setTextCursor(cut);
  _edit->ensureCursorVisible();
  event->accept();
  return true;
}
