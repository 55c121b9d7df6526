#pragma once
// Keeps every bookmark of a script on a line of its own. The prompter takes a line for a bookmark
// only when it holds nothing but the embed, so text that lands on that line, however it came
// (typed, an input method, a paste, a replace, a line end deleted), would drop the bookmark from
// the prompter while the editor still shows its card. Such text is moved onto a line of its own
// beside the embed, in the same undo step as the edit that brought it.
#include <QObject>
#include <QPointer>
#include "app_export.h"

class QTextCursor;
class QTextDocument;

class APP_EXPORT BookmarkLines : public QObject {
  Q_OBJECT
 public:
  // Watches document's edits while this lives.
  explicit BookmarkLines(QTextDocument* document, QObject* parent = nullptr);

  // Moves whatever shares a line with a bookmark between positions from and to (and on the lines
  // next to them) onto lines of its own; a bookmark's line also stops being a piece of a longer
  // line. Returns whether anything changed. The caller groups the edit for undo.
  static bool separate(QTextDocument& document, int from, int to);
  // What an edit does at a cursor without a selection.
  enum class Edit { insert, deleteForward, deleteBackward };
  // Whether such an edit may bring text onto a bookmark's line: text put on that line, or the
  // line end between it and the next line deleted.
  static bool mayReach(const QTextCursor& cursor, Edit edit);
  // Whether Delete (forward) or Backspace at cursor would only glue a line of text to a bookmark's
  // line, which separate() would undo again at once.
  static bool wouldOnlyJoin(const QTextCursor& cursor, bool forward);

 private:
  void _onChange(int position, int removed, int added);
  void _onChanged();

  QPointer<QTextDocument> _document;
  int _from = -1;
  int _to = -1;
  bool _separating = false;
};
