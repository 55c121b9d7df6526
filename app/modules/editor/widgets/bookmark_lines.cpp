#include "modules/editor/widgets/bookmark_lines.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <algorithm>
#include <vector>
#include "globals/models/rich_text_codec.h"
#include "globals/models/soft_line_ends.h"

namespace {
bool isBookmark(const QTextFragment& fragment) {
  return RichTextCodec::bookmarkDataOf(fragment.charFormat()).has_value();
}

bool holdsBookmark(const QTextBlock& block) {
  for (auto it = block.begin(); !it.atEnd(); ++it)
    if (isBookmark(it.fragment()) && it.fragment().text().contains(QChar::ObjectReplacementCharacter)) return true;
  return false;
}

// What the prompter takes for a bookmark: a line of nothing but the embed.
bool isBookmarkLine(const QTextBlock& block) {
  return block.length() == 2 && block.text().at(0) == QChar::ObjectReplacementCharacter && isBookmark(block.begin().fragment());
}

// A format for text or a line end: nothing of an embed, and no soft line end.
QTextCharFormat plain(QTextCharFormat format) {
  format.clearProperty(QTextFormat::ObjectType);
  format.clearProperty(QTextFormat::ObjectIndex);
  format.clearProperty(RichTextCodec::embedProperty);
  return SoftLineEnds::withoutMark(format);
}

struct Work {
  std::vector<std::pair<int, int>> textInEmbedFormat;  // text that took an embed's format
  std::vector<int> embeds;                             // bookmarks that share their line or piece
};

Work workIn(const QTextDocument& document, int from, int to) {
  Work work;
  QTextBlock block = document.findBlock(std::max(0, from));
  if (block.previous().isValid()) block = block.previous();
  QTextBlock last = document.findBlock(std::clamp(to, 0, document.characterCount() - 1));
  if (last.next().isValid()) last = last.next();
  for (; block.isValid(); block = block.next()) {
    const int start = block.position(), end = start + block.length() - 1;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      if (fragment.charFormat().objectType() == QTextFormat::NoObject) continue;
      const QString text = fragment.text();
      for (qsizetype i = 0; i < text.size();) {
        if (text.at(i) == QChar::ObjectReplacementCharacter) {
          const int at = fragment.position() + int(i);
          if (isBookmark(fragment) && (at > start || at + 1 < end || SoftLineEnds::continuesLine(block) ||
                                       SoftLineEnds::continuesLine(block.next())))
            work.embeds.push_back(at);
          ++i;
          continue;
        }
        qsizetype j = i;
        while (j < text.size() && text.at(j) != QChar::ObjectReplacementCharacter) ++j;
        work.textInEmbedFormat.push_back({fragment.position() + int(i), fragment.position() + int(j)});
        i = j;
      }
    }
    if (block == last) break;
  }
  return work;
}

// Makes the soft line end before block a line end. One that stood for a character other than a
// blank gives it back to the text first, before the line end.
void setLineEndPlain(QTextDocument& document, const QTextBlock& block) {
  const QChar ch = SoftLineEnds::standsFor(block);
  const QTextCharFormat format = plain(block.charFormat());
  QTextCursor cursor(&document);
  cursor.setPosition(block.position());
  cursor.setBlockCharFormat(format);
  if (ch == QLatin1Char(' ')) return;
  cursor.setPosition(block.position() - 1);
  cursor.insertText(QString(ch), format);
}
}  // namespace

BookmarkLines::BookmarkLines(QTextDocument* document, QObject* parent) : QObject(parent), _document(document) {
  connect(document, &QTextDocument::contentsChange, this, &BookmarkLines::_onChange);
  connect(document, &QTextDocument::contentsChanged, this, &BookmarkLines::_onChanged);
}

bool BookmarkLines::separate(QTextDocument& document, int from, int to) {
  const Work work = workIn(document, from, to);
  if (work.embeds.empty() && work.textInEmbedFormat.empty()) return false;
  QTextCursor cursor(&document);
  cursor.beginEditBlock();
  for (const auto& [start, end] : work.textInEmbedFormat) {
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    cursor.setCharFormat(plain(cursor.charFormat()));
  }
  // From the last to the first, so that the places of those still to do stay where they are.
  for (auto it = work.embeds.rbegin(); it != work.embeds.rend(); ++it) {
    const int at = *it;
    const QTextBlock after = document.findBlock(at).next();
    if (SoftLineEnds::continuesLine(after)) setLineEndPlain(document, after);
    const QTextBlock line = document.findBlock(at);
    const int end = line.position() + line.length() - 1;
    if (at + 1 < end) {
      cursor.setPosition(at + 1);
      cursor.insertBlock(line.blockFormat(), plain(line.charFormat()));
    }
    const QTextBlock own = document.findBlock(at);
    if (at > own.position()) {
      cursor.setPosition(at);
      cursor.insertBlock(own.blockFormat(), plain(own.charFormat()));
    } else if (SoftLineEnds::continuesLine(own)) {
      setLineEndPlain(document, own);
    }
  }
  cursor.endEditBlock();
  return true;
}

bool BookmarkLines::mayReach(const QTextCursor& cursor, Edit edit) {
  const QTextBlock block = cursor.block();
  switch (edit) {
    case Edit::insert:
      return holdsBookmark(block);
    case Edit::deleteForward:
      return cursor.atBlockEnd() && (holdsBookmark(block) || holdsBookmark(block.next()));
    case Edit::deleteBackward:
      return cursor.atBlockStart() && (holdsBookmark(block) || holdsBookmark(block.previous()));
  }
  return false;
}

bool BookmarkLines::wouldOnlyJoin(const QTextCursor& cursor, bool forward) {
  if (cursor.hasSelection()) return false;
  const QTextBlock block = cursor.block();
  if (forward ? !cursor.atBlockEnd() : !cursor.atBlockStart()) return false;
  const QTextBlock other = forward ? block.next() : block.previous();
  if (!other.isValid()) return false;
  // Two lines, one of them a bookmark's: joined, they stay apart unless one of them is empty.
  return (isBookmarkLine(block) || isBookmarkLine(other)) && block.length() > 1 && other.length() > 1;
}

void BookmarkLines::_onChange(int position, int removed, int added) {
  if (_separating || !_document) return;
  // A layout that takes the document on says so with the whole of it added: no edit.
  if (position == 0 && removed == 0 && added == _document->characterCount()) return;
  if (_from < 0) {
    _from = position;
    _to = position + added;
    return;
  }
  // The range noted before, carried over this change, joined with the range this one changed.
  if (_to > position) _to = std::max(position, _to + added - removed);
  _from = std::min(_from, position);
  _to = std::max(_to, position + added);
}

void BookmarkLines::_onChanged() {
  if (_separating || !_document || _from < 0) return;
  const int from = _from, to = _to;
  _from = _to = -1;
  // Undo and redo bring back a state the script already had; an edit now would drop the redo steps.
  if (_document->isRedoAvailable()) return;
  const Work work = workIn(*_document, from, to);
  if (work.embeds.empty() && work.textInEmbedFormat.empty()) return;
  _separating = true;
  auto* edit = qobject_cast<QTextEdit*>(parent());
  // The caret stays where the text it was writing is: before a line end put in front of a bookmark.
  QTextCursor caret(_document);
  const bool moveCaret = edit && edit->document() == _document && !edit->textCursor().hasSelection();
  if (moveCaret) {
    caret.setPosition(edit->textCursor().position());
    caret.setKeepPositionOnInsert(true);
  }
  QTextCursor group(_document);
  // Part of the edit that brought the text, for undo, when that edit was a group of its own.
  group.joinPreviousEditBlock();
  separate(*_document, from, to);
  group.endEditBlock();
  _separating = false;
  if (moveCaret && edit->textCursor().position() != caret.position()) {
    QTextCursor moved = edit->textCursor();
    moved.setPosition(caret.position());
    edit->setTextCursor(moved);
  }
}
