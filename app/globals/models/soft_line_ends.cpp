#include "globals/models/soft_line_ends.h"

#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>
#include <array>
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

// Where a stretch of text without blanks is cut: at the last unit of a character (a grapheme), which
// the line end then stands for and the piece's layout shows after the rest of that character. Best
// where the character is that one unit and a line may break after it; else at the end of a character
// of several units (a pair of surrogates, a letter and its marks, an emoji and its joiners); and
// where none ends near enough (one character of thousands of marks), at the end of a code point.
// Never at an embed, a line break or a control, and never at a change of format (the layout shows
// the unit in the format of the one before it). near() gives the best one after from and close to
// target, the nearest of its kind; -1 if none.
class CharacterCuts {
 public:
  CharacterCuts(const QString& text, const QTextBlock& block) : _text(text) {
    for (auto it = block.begin(); !it.atEnd(); ++it)
      _formatStarts.push_back(it.fragment().position() - block.position());
  }

  // from: where the piece starts, which is where a character starts.
  qsizetype near(qsizetype from, qsizetype target) const {
    // Only the piece is read: the whole line, of megabytes, would be read for each cut. Read from
    // its start, its characters are told apart as they are in the line.
    const qsizetype first = std::max(from + 1, target - window), last = std::min(_text.size() - 1, target + window / 8);
    if (first >= last) return -1;
    const QString part = _text.mid(from, last - from + 1);
    std::vector<char> character(size_t(part.size()) + 1, 0), lineBreak(size_t(part.size()) + 1, 0);
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, part);
    for (qsizetype b = graphemes.toNextBoundary(); b >= 0; b = graphemes.toNextBoundary()) character[size_t(b)] = 1;
    QTextBoundaryFinder lines(QTextBoundaryFinder::Line, part);
    for (qsizetype b = lines.toNextBoundary(); b >= 0; b = lines.toNextBoundary()) lineBreak[size_t(b)] = 1;
    constexpr int best = 4;
    std::array<qsizetype, best + 1> nearest;
    nearest.fill(-1);
    for (qsizetype i = std::min(target, last - 1); i >= first; --i) {
      const size_t k = size_t(i - from);
      if (!mayStandFor(i)) continue;
      int kind = -1;
      if (character[k + 1]) kind = (lineBreak[k + 1] ? 2 : 0) + (character[k] ? 2 : 1);
      else if (!_text.at(i + 1).isLowSurrogate()) kind = 0;
      if (kind == best) return i;
      if (kind >= 0 && nearest[size_t(kind)] < 0) nearest[size_t(kind)] = i;
    }
    for (int kind = best - 1; kind >= 0; --kind)
      if (nearest[size_t(kind)] >= 0) return nearest[size_t(kind)];
    return -1;
  }

 private:
  static constexpr qsizetype window = pieceLength / 2;

  // Whether the line end may stand for the unit at i: the last of a code point, no embed, no line
  // break, no control and no format character (a blank aside, the only units it never shows).
  bool mayStandFor(qsizetype i) const {
    const QChar ch = _text.at(i), before = _text.at(i - 1);
    if (ch.isHighSurrogate() || ch == QChar::ObjectReplacementCharacter || before == QChar::ObjectReplacementCharacter ||
        ch == QChar::LineSeparator || ch.category() == QChar::Other_Format || ch.category() == QChar::Other_Control)
      return false;
    return !std::binary_search(_formatStarts.begin(), _formatStarts.end(), int(i));
  }

  const QString& _text;
  std::vector<int> _formatStarts;
};

// Where the line of block is cut: at blanks, a piece of about pieceLength each, or where a stretch
// holds no blank near enough, at a character, a piece of at most characterPieceLength.
std::vector<Cut> cutsOf(const QString& text, const QTextBlock& block) {
  std::vector<Cut> cuts;
  if (text.size() <= longLineLength) return cuts;
  std::optional<CharacterCuts> characters;
  const QStringView view(text);
  for (qsizetype start = 0; text.size() - start > characterPieceLength;) {
    // Looked for in windows only: a line without blanks would otherwise be read whole for each cut.
    qsizetype at = view.mid(start + 1, pieceLength).lastIndexOf(QLatin1Char(' '));
    if (at >= 0) at += start + 1;
    else if ((at = view.mid(start + pieceLength, pieceLength).indexOf(QLatin1Char(' '))) >= 0)
      at += start + pieceLength;
    const bool blank = at >= 0;
    if (!blank) {
      // A piece and the unit shown after it are never longer than characterPieceLength, the last
      // one neither (the rest is halved where it would be).
      if (!characters) characters.emplace(text, block);
      at = characters->near(start, start + std::min<qsizetype>(characterPieceLength - 1, (text.size() - start) / 2));
      if (at < 0) break;  // a stretch no cut will do for stays as it is
    } else if (text.size() - at <= pieceLength / 2) {
      break;  // a last piece too short to be worth it
    }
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

namespace {
// The piece that ends at position, followed by a soft line end that stands for no blank.
QTextBlock pieceEndingAt(const QTextDocument& doc, int position) {
  const QTextBlock piece = doc.findBlock(position);
  if (!piece.isValid() || position != piece.position() + piece.length() - 1) return {};
  const QTextBlock next = piece.next();
  if (!continuesLine(next) || isBlank(standsFor(next))) return {};
  return piece;
}

// The line's last units up to the end of piece, at most units of them, across its soft line ends.
QString lineBefore(QTextBlock piece, qsizetype units) {
  QString text;
  for (; piece.isValid(); piece = piece.previous()) {
    text.prepend(piece.text().right(units - text.size()));
    if (text.size() >= units || !continuesLine(piece)) break;
    text.prepend(standsFor(piece));
  }
  return text.right(units);
}
}  // namespace

bool insideCharacter(const QTextDocument& doc, int position) {
  const QTextBlock piece = pieceEndingAt(doc, position);
  if (!piece.isValid()) return false;
  // Enough for what decides a boundary before a unit: its pair, the marks and joiners before it.
  constexpr qsizetype context = 64;
  const QString before = lineBefore(piece, context);
  if (before.isEmpty()) return false;
  QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, before + standsFor(piece.next()));
  graphemes.setPosition(before.size());
  return !graphemes.isAtBoundary();
}

int characterStart(const QTextDocument& doc, int position) {
  const QTextBlock piece = pieceEndingAt(doc, position);
  if (!piece.isValid()) return position;
  // The piece starts where a character does (it was cut there): read from there, the characters
  // are told apart as in the line.
  const QString text = piece.text();
  QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text + standsFor(piece.next()));
  graphemes.setPosition(text.size());
  const qsizetype start = graphemes.isAtBoundary() ? text.size() : graphemes.toPreviousBoundary();
  return piece.position() + int(std::max<qsizetype>(0, start));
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
