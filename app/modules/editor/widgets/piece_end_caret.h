#pragma once
// The caret and the keys at the end of a piece of a long line (SoftLineEnds). Where the piece's soft
// line end stands for the last unit of a character of several (an emoji, a letter with its mark),
// the text component takes the piece's end for a place like any other: it would stop the caret
// there, inside the character, and Delete or Backspace would take only a part of it, leaving half
// of a pair of surrogates. The caret moves on past such a place, or back before the character, as
// it moved, and keys that delete take whole characters there.
#include <QObject>
#include <QPointer>
#include "app_export.h"

class QKeyEvent;
class QTextEdit;

class APP_EXPORT PieceEndCaret : public QObject {
  Q_OBJECT
 public:
  // Watches the caret of edit while this lives (a child of edit).
  explicit PieceEndCaret(QTextEdit* edit);

  // Deletes what a key that deletes would, grown to whole characters where it would end inside one
  // at a piece's end. Returns whether it did; the key is then used up. Other keys are left alone.
  bool deleteKey(QKeyEvent* event);

 private:
  void _onCaretMoved();

  QPointer<QTextEdit> _edit;
  int _last = 0;         // where the caret was before it moved
  bool _moving = false;  // moving it from inside a character
};
