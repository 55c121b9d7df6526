#pragma once
// The text component lays a line out whole, and again at each key typed in it, so a line of
// megabytes would hold the editor for seconds a key. Such a line is held as pieces of a few
// thousand characters, each ending at one of its blanks, in a line end marked as soft that stands
// for that blank. Every position stays where it was; whatever reads the script (its stored form,
// the exports, the search, a copy, the prompter) reads the soft line end as the blank.
// A stretch without blanks (one word of megabytes, a script such as Chinese that has none, a line of
// emoji) is cut at the end of a character of its own instead: the soft line end stands for the last
// 16-bit unit of that character (the low half of a pair of surrogates, a mark), and the layout shows
// that unit at the end of the piece, after the rest of the character (as text an input method has
// yet to commit is shown), so that the character shows whole. Where it is of more than one unit, the
// piece's end lies inside it: no place for the caret (insideCharacter).
#include <QString>
#include <QTextFormat>
#include <atomic>
#include <memory>
#include "app_export.h"

class QTextBlock;
class QTextCursor;
class QTextDocument;

namespace SoftLineEnds {
// On the char format of the line end (the block's own char format, QTextBlock::charFormat()).
constexpr int property = QTextFormat::UserProperty + 4;
// Beside it, the character the line end stands for where that is not a blank (an int).
constexpr int characterProperty = QTextFormat::UserProperty + 5;
constexpr int longLineLength = 16384;
constexpr int pieceLength = 4096;
// The longest piece cut at characters, the unit shown after it counted: characters of several units
// each cost the layout far more than letters (fallback fonts, colour glyphs, many marks), and the
// text layout shapes a run longer than 4,096 units in parts, so that a character there would show
// in two.
constexpr int characterPieceLength = 1024;

// Cuts each line longer than longLineLength at blanks, or where a stretch has none, at the ends of
// its characters (no embed, no line break); throws RichTextCodec::FillCancelled on cancel. Meant
// for a document being filled (no undo step, no signal watched).
APP_EXPORT void breakLongLines(QTextDocument& doc, const std::atomic<bool>* cancel = nullptr);
// The same for the lines that touch positions from to to, as one edit (one undo step when part of
// the caller's): a paste of a paragraph of megabytes is held as an opened one is.
APP_EXPORT void breakLongLines(QTextDocument& doc, int from, int to);
// Whether the line end before block is soft (block continues the line of the one before it).
APP_EXPORT bool continuesLine(const QTextBlock& block);
// Whether the document may hold soft line ends at all: a quick look at its formats.
APP_EXPORT bool mayHold(const QTextDocument& doc);
// The character the end of block reads as: what a soft line end stands for, else a line feed.
APP_EXPORT QChar endOf(const QTextBlock& block);
// What the soft line end before block stands for (block continues a line).
APP_EXPORT QChar standsFor(const QTextBlock& block);
// The format of a soft line end that stands for ch, made from format.
APP_EXPORT QTextCharFormat softFormat(QTextCharFormat format, QChar ch);
// format without the marks of a soft line end: what text or a line end written there takes.
APP_EXPORT QTextCharFormat withoutMark(QTextCharFormat format);
// Shows at the end of block the character its soft line end stands for, where that is no blank;
// clears what it showed there once the line end is no such soft one any more. Returns whether the
// layout changed. Meant inside an edit, so that the layout takes the change with it.
APP_EXPORT bool showEnd(const QTextBlock& block);
// Turns every soft line end of doc back into its blank.
APP_EXPORT void join(QTextDocument& doc);
// A copy of doc with its soft line ends joined; none when doc has none.
APP_EXPORT std::unique_ptr<QTextDocument> joinedCopy(const QTextDocument& doc);
// Whether position is the end of a piece whose soft line end stands for the last unit of a character
// of several: a place inside that character, where the caret never rests and no edit begins or ends.
APP_EXPORT bool insideCharacter(const QTextDocument& doc, int position);
// Where the character that position lies inside (insideCharacter) begins, in its piece.
APP_EXPORT int characterStart(const QTextDocument& doc, int position);
// The cursor's selection grown to the whole lines it touches (all the pieces of each).
APP_EXPORT QTextCursor wholeLines(const QTextCursor& cursor);
}  // namespace SoftLineEnds
