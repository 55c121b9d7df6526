// Find and replace on the active script: the controller's search state and the form it keeps up to date.
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <algorithm>
#include "globals/models/universal_document.h"
#include "globals/models/universal_script.h"
#include "modules/editor/editor_controller.h"
#include "modules/editor/models/find_replace.h"

QTextDocument* EditorController::_activeScriptDocument() const {
  if (!_document || !_document->activeScriptIndex) return nullptr;
  const int index = *_document->activeScriptIndex;
  if (index < 0 || index >= int(_document->scripts.size())) return nullptr;
  return _document->scripts[size_t(index)]->document();
}

QTextEdit* EditorController::_activeEditor() const {
  if (!_document || !_document->activeScriptIndex) return nullptr;
  QTextEdit* view = editor(*_document->activeScriptIndex);
  // Only the view of the active script's own content may be moved.
  return view && view->document() == _activeScriptDocument() ? view : nullptr;
}

void EditorController::formFindReplaceFindText(const QString& text, int currentIndex) {
  QTextDocument* document = _activeScriptDocument();
  if (!document) return;
  int index = 0;
  bool fresh = false;
  if (text == _findText) {
    index = currentIndex + 1;
    if (index >= _findResults.size()) index = 0;
  } else {
    _findText = text;
    _findResults = FindReplace::search(*document, text);
    fresh = true;
  }
  if (!_findResults.isEmpty() && !_highlight(index, fresh)) return;
  Q_EMIT findStateChanged(true, int(_findResults.size()), index);
}

void EditorController::formFindReplaceCycleResults(int currentIndex, bool forward) {
  const int count = int(_findResults.size());
  if (count == 0) {
    Q_EMIT findStateChanged(true, 0, 0);
    return;
  }
  int index = forward ? currentIndex + 1 : currentIndex - 1;
  if (index >= count) index = 0;
  if (index < 0) index = count - 1;
  if (!_highlight(index)) return;
  Q_EMIT findStateChanged(true, count, index);
}

void EditorController::formFindReplaceHighlightText(int index) { _highlight(index); }

bool EditorController::_highlight(int index, bool fresh) {
  QTextDocument* document = _activeScriptDocument();
  if (!document || index < 0 || index >= _findResults.size()) return true;
  const int offset = _findResults[index];
  if (!FindReplace::matchesAt(*document, offset, _findText)) {
    // A result of this very search that does not read as its match is left unselected: searching
    // again would find it again, and again.
    if (fresh) return true;
    // An edit since the search (an undo from the toolbar) may have moved the text: search again.
    _findAgain();
    return false;
  }
  QTextEdit* view = _activeEditor();
  if (!view) return true;
  const int last = document->characterCount() - 1;
  QTextCursor cursor = view->textCursor();
  cursor.setPosition(std::clamp(offset, 0, last));
  cursor.setPosition(std::clamp(offset + int(_findText.size()), 0, last), QTextCursor::KeepAnchor);
  // The selection shows without taking the focus from the form (a focused editor resets the search).
  view->setTextCursor(cursor);
  view->ensureCursorVisible();
  return true;
}

void EditorController::formFindReplaceReplaceText(const QString& replacement, int currentIndex) {
  QTextDocument* document = _activeScriptDocument();
  if (!document || currentIndex < 0 || currentIndex >= _findResults.size()) return;
  if (!FindReplace::matchesAt(*document, _findResults[currentIndex], _findText)) {
    // A stale result is never replaced: the user sees where the text is now and presses again.
    _findAgain();
    return;
  }
  FindReplace::replaceAt(*document, _findResults[currentIndex], int(_findText.size()), replacement);
  _findAgain();
}

void EditorController::formFindReplaceReplaceAllText(const QString& replacement) {
  QTextDocument* document = _activeScriptDocument();
  if (!document || _findResults.isEmpty() || _findText.isEmpty()) return;
  FindReplace::replaceAll(*document, _findText, replacement);
  formFindReplaceReset();
  // The replaced matches are gone from the count: the counter shows 0, Replace and All are off
  // until the next search.
  Q_EMIT findStateChanged(true, 0, 0);
}

void EditorController::_findAgain() {
  const QString text = _findText;
  formFindReplaceReset();
  if (!text.isEmpty()) formFindReplaceFindText(text, 0);
}

void EditorController::formFindReplaceReset() {
  Q_EMIT findStateChanged(false, 0, 0);
  _findText.clear();
  _findResults.clear();
}
