#include "globals/models/soft_line_ends.h"

#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>
#include <optional>
#include <vector>
#include "globals/models/rich_text_codec.h"

namespace SoftLineEnds {

namespace {
bool isBlank(QChar ch) { return ch == QLatin1Char(' '); }

struct Cut {
  qsizetype at;  // in the line's text
  bool blank;
};

// Where a stretch of text without blanks is cut: at a character that is one of its own (no half of
// a surrogate pair, no mark or joiner that belongs to its neighbours), no embed and no line break,
// in the format of the character before it (the layout shows it in that one). near() gives one
// after from and close to target, one after which a line may break if there is such; -1 if none.
class CharacterCuts {
 public:
  CharacterCuts(const QString& text, const QTextBlock& block) : _text(text) {
    for (auto it = block.begin(); !it.atEnd(); ++it)
      _formatStarts.push_back(it.fragment().position() - block.position());
  }

  qsizetype near(qsizetype from, qsizetype target) const {
    // Only a window around target is read: the whole line, of megabytes, would be read for each cut.
    const qsizetype first = std::max(from + 1, target - window), last = std::min(_text.size() - 1, target + window / 8);
    if (first >= last) return -1;
    const qsizetype start = first - 1, length = last - first + 2;
    const QString part = _text.mid(start, length);
    std::vector<char> character(size_t(length) + 1, 0), lineBreak(size_t(length) + 1, 0);
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, part);
    for (qsizetype b = graphemes.toNextBoundary(); b >= 0; b = graphemes.toNextBoundary()) character[size_t(b)] = 1;
    QTextBoundaryFinder lines(QTextBoundaryFinder::Line, part);
    for (qsizetype b = lines.toNextBoundary(); b >= 0; b = lines.toNextBoundary()) lineBreak[size_t(b)] = 1;
    qsizetype fallback = -1;
    for (qsizetype i = std::min(target, last - 1); i >= first; --i) {
      const size_t k = size_t(i - start);
      if (!character[k] || !character[k + 1] || !standsAlone(i)) continue;
      if (lineBreak[k + 1]) return i;
      if (fallback < 0) fallback = i;
    }
    return fallback;
  }

 private:
  static constexpr qsizetype window = pieceLength / 2;

  bool standsAlone(qsizetype i) const {
    const QChar ch = _text.at(i), before = _text.at(i - 1);
    if (ch.isSurrogate() || ch == QChar::ObjectReplacementCharacter || before == QChar::ObjectReplacementCharacter ||
        ch == QChar::LineSeparator || ch.category() == QChar::Other_Format || ch.category() == QChar::Other_Control)
      return false;
    return !std::binary_search(_formatStarts.begin(), _formatStarts.end(), int(i));
  }

  const QString& _text;
  std::vector<int> _formatStarts;
};

// Where the line of block is cut: at blanks, a piece of about pieceLength each, or where a stretch
// holds no blank near enough, at a character.
std::vector<Cut> cutsOf(const QString& text, const QTextBlock& block) {
  std::vector<Cut> cuts;
  std::optional<CharacterCuts> characters;
  const QStringView view(text);
  for (qsizetype start = 0; text.size() - start > longLineLength;) {
    // Looked for in windows only: a line without blanks would otherwise be read whole for each cut.
    qsizetype at = view.mid(start + 1, pieceLength).lastIndexOf(QLatin1Char(' '));
    if (at >= 0) at += start + 1;
    else if ((at = view.mid(start + pieceLength, pieceLength).indexOf(QLatin1Char(' '))) >= 0)
      at += start + pieceLength;
    const bool blank = at >= 0;
    if (!blank) {
      if (!characters) characters.emplace(text, block);
      at = characters->near(start, start + pieceLength);
    }
    // A stretch no cut will do for, or a last piece too short to be worth it, stays as it is.
    if (at < 0 || text.size() - at <= pieceLength / 2) break;
    cuts.push_back({at, blank});
    start = at + 1;
  }
  return cuts;
}

// Cuts the lines from first up to and including last (none when last is invalid: to the end).
void breakLines(QTextDocument& doc, QTextBlock block, const QTextBlock& last, const std::atomic<bool>* cancel) {
  QTextCursor cursor(&doc);
  // Positions, unlike line numbers, stay where they are: each cut turns one character into one line end.
  const int lastLine = last.isValid() ? last.position() : -1;
  for (; block.isValid(); block = block.next()) {
    const bool atLast = lastLine >= 0 && block.position() >= lastLine;
    if (block.length() > longLineLength) {
      if (cancel && cancel->load(std::memory_order_relaxed)) throw RichTextCodec::FillCancelled();
      const QString text = block.text();
      const std::vector<Cut> cuts = cutsOf(text, block);
      const int line = block.position();
      const QTextBlockFormat format = block.blockFormat();
      // From the last to the first, so that the places of those still to do stay where they are.
      int done = 0;
      for (auto it = cuts.rbegin(); it != cuts.rend(); ++it) {
        if (cancel && ++done % 256 == 0 && cancel->load(std::memory_order_relaxed))
          throw RichTextCodec::FillCancelled();
        const int at = line + int(it->at);
        // The line end takes the character's own format, which is what it is written back as.
        cursor.setPosition(at + 1);
        const QTextCharFormat soft = softFormat(cursor.charFormat(), text.at(it->at));
        cursor.setPosition(at, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        cursor.insertBlock(format, soft);
      }
      if (!cuts.empty()) {
        const bool anyCharacter = std::any_of(cuts.begin(), cuts.end(), [](const Cut& c) { return !c.blank; });
        QTextBlock piece = doc.findBlock(line);
        for (size_t i = 0; anyCharacter && i <= cuts.size(); ++i, piece = piece.next()) showEnd(piece);
        block = doc.findBlock(line + int(text.size()));
      }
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
  return continuesLine(block.next()) ? standsFor(block.next()) : QChar(QLatin1Char('\n'));
}

QChar standsFor(const QTextBlock& block) {
  const QVariant character = block.charFormat().property(characterProperty);
  return character.isValid() ? QChar(char16_t(character.toInt())) : QChar(QLatin1Char(' '));
}

QTextCharFormat softFormat(QTextCharFormat format, QChar ch) {
  format.setProperty(property, true);
  if (isBlank(ch)) format.clearProperty(characterProperty);
  else format.setProperty(characterProperty, int(ch.unicode()));
  return format;
}

QTextCharFormat withoutMark(QTextCharFormat format) {
  format.clearProperty(property);
  format.clearProperty(characterProperty);
  return format;
}

bool showEnd(const QTextBlock& block) {
  if (!block.isValid()) return false;
  const QTextBlock next = block.next();
  const QChar ch = continuesLine(next) ? standsFor(next) : QChar(QLatin1Char(' '));
  QTextLayout* layout = block.layout();
  const QString shown = isBlank(ch) ? QString() : QString(ch);
  const int at = shown.isEmpty() ? -1 : block.length() - 1;
  if (layout->preeditAreaText() == shown && (shown.isEmpty() || layout->preeditAreaPosition() == at)) return false;
  layout->setPreeditArea(at, shown);
  return true;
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
    const QTextBlock piece = cursor.block();
    const QChar ch = standsFor(piece);
    cursor.setPosition(at, QTextCursor::KeepAnchor);
    cursor.insertText(QString(ch), withoutMark(piece.charFormat()));
    showEnd(cursor.block());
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
