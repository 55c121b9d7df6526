#pragma once
// The text component lays a line out whole, and again at each key typed in it, so a line of
// megabytes would hold the editor for seconds a key. Such a line is held as pieces of a few
// thousand characters, each ending at one of its blanks, in a line end marked as soft that stands
// for that blank. Every position stays where it was; whatever reads the script (its stored form,
// the exports, the search, a copy, the prompter) reads the soft line end as the blank.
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
constexpr int longLineLength = 16384;
constexpr int pieceLength = 4096;

// Cuts each line longer than longLineLength at blanks; throws RichTextCodec::FillCancelled on
// cancel. Meant for a document being filled (no undo step, no signal watched).
APP_EXPORT void breakLongLines(QTextDocument& doc, const std::atomic<bool>* cancel = nullptr);
// The same for the lines that touch positions from to to, as one edit (one undo step when part of
// the caller's): a paste of a paragraph of megabytes is held as an opened one is.
APP_EXPORT void breakLongLines(QTextDocument& doc, int from, int to);
// Whether the line end before block is soft (block continues the line of the one before it).
APP_EXPORT bool continuesLine(const QTextBlock& block);
// Whether the document may hold soft line ends at all: a quick look at its formats.
APP_EXPORT bool mayHold(const QTextDocument& doc);
// The character the end of block reads as: a blank before a soft line end, else a line feed.
APP_EXPORT QChar endOf(const QTextBlock& block);
// Turns every soft line end of doc back into its blank.
APP_EXPORT void join(QTextDocument& doc);
// A copy of doc with its soft line ends joined; none when doc has none.
APP_EXPORT std::unique_ptr<QTextDocument> joinedCopy(const QTextDocument& doc);
// The cursor's selection grown to the whole lines it touches (all the pieces of each).
APP_EXPORT QTextCursor wholeLines(const QTextCursor& cursor);
}  // namespace SoftLineEnds
