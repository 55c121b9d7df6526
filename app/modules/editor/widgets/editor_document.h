#pragma once
// The view of one script on the editor screen: its formatting toolbar over a rich-text editor of the
// script's own content, so every edit changes the script directly. The view registers its editor
// with the controller, reports every change for the unsaved marks, and keeps its cursor, scroll
// position and (through the content) its undo history while the script stays open.
#include <QList>
#include <QPointer>
#include <QTextEdit>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include "app_export.h"
#include "globals/models/input_commands.h"

class BookmarkEmbedBuilder;
class EditorController;
class EmptyEmbedBuilder;
class PopupMenuButtonBookmark;
class PieceEndCaret;
class Properties;
class QButtonGroup;
class QPropertyAnimation;
class ToolbarIconButton;
class ToolbarTextColorButton;
class UniversalScript;

// The editor of a script: reports its focus, and copies and pastes bookmarks with their data.
class APP_EXPORT ScriptTextEdit : public QTextEdit {
  Q_OBJECT
 public:
  explicit ScriptTextEdit(QWidget* parent = nullptr);

  // Room above the text, so that a line at the very top can stand clear of a panel over it.
  void setTopClearance(int pixels);
  int topClearance() const { return _topClearance; }
  // Room at the left and right of the text, on the view (the document's own margin is undoable).
  void setSideMargin(int pixels);
  int sideMargin() const { return _sideMargin; }
  // More lines or characters than these in a paste are laid out after it, in slices (insertFromMimeData).
  static constexpr qsizetype manyPastedLines = 2000;
  static constexpr qsizetype manyPastedCharacters = 1 << 20;
  // Keeps each character a soft line end stands for in view at the end of its piece, through every
  // edit of the document shown now (SoftLineEnds::showEnd).
  void showPieceEnds();

 Q_SIGNALS:
  void focusChanged(bool hasFocus);

 protected:
  void focusInEvent(QFocusEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  QMimeData* createMimeDataFromSelection() const override;
  bool canInsertFromMimeData(const QMimeData* source) const override;
  void insertFromMimeData(const QMimeData* source) override;

 private:
  void _showPieceEnds(int from, int to);

  PieceEndCaret* _pieceEnds;
  int _topClearance = 0;
  int _sideMargin = 0;
  bool _composing = false;    // an input method's text is being written at the caret
  bool _pointerDown = false;  // a mouse button is held on the text
  int _pendingFrom = -1;
  int _pendingTo = -1;
  int _revealAt = -1;       // the caret a paste left there, to show once laid out
  bool _revealing = false;  // watching the layout for it
};

class APP_EXPORT EditorDocument : public QWidget {
  Q_OBJECT
 public:
  static constexpr int iconSize = 18;
  static constexpr int jumpMs = 500;

  EditorDocument(int scriptIndex, EditorController* controller, std::shared_ptr<UniversalScript> script,
                 QWidget* parent = nullptr);
  ~EditorDocument() override;

  int scriptIndex() const { return _scriptIndex; }
  // The script's place after the list changed; registers the editor again under it.
  void setScriptIndex(int scriptIndex);
  void registerWithController();
  const std::shared_ptr<UniversalScript>& script() const { return _script; }
  ScriptTextEdit* textEdit() const { return _edit; }
  // Reads the script's editor font, size and colours again.
  void restyle();
  // The editor's font for a script of these properties.
  static QFont editorFont(const Properties& properties);
  QColor background() const { return _background; }

  struct Bookmark {
    int position;
    QString data;
  };
  // The bookmarks of the script in document order, read from its content as it is now.
  QList<Bookmark> bookmarks() const;
  QList<KeyboardInputCommand> getBookmarkShortcuts(std::optional<int> exceptPosition = std::nullopt) const;
  // Scrolls (eased, 500 ms) to the bookmark at position; nothing when none stands there now.
  void jumpToBookmark(int position);
  // The bookmark dialog, then the bookmark on a line of its own at the cursor.
  void addBookmark();
  void insertBookmark(const QString& label, const std::optional<KeyboardInputCommand>& shortcut, int at);
  // Clears the formats of the selection (the typing format without one); bookmarks keep theirs.
  void clearFormat();

  ToolbarIconButton* toolbarButton(const QString& name) const;
  PopupMenuButtonBookmark* bookmarkButton() const { return _bookmarkButton; }
  ToolbarTextColorButton* colorButton() const { return _colorButton; }
  QWidget* toolbar() const { return _toolbar; }
  // The toolbar's find button shows or hides the screen's find panel.
  std::function<void()> onToggleFind;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  QWidget* _buildToolbar();
  void _reportChange();
  void _styleEdit();
  void _syncToolbar();
  void _toggle(const QString& name);

  int _scriptIndex;
  QPointer<EditorController> _controller;
  std::shared_ptr<UniversalScript> _script;
  ScriptTextEdit* _edit = nullptr;
  QWidget* _toolbar = nullptr;
  PopupMenuButtonBookmark* _bookmarkButton = nullptr;
  ToolbarTextColorButton* _colorButton = nullptr;
  QButtonGroup* _alignment = nullptr;
  QList<ToolbarIconButton*> _buttons;
  QList<QWidget*> _dividers;
  BookmarkEmbedBuilder* _bookmarkView = nullptr;
  EmptyEmbedBuilder* _emptyView = nullptr;
  QPointer<QPropertyAnimation> _jump;
  QColor _background;
};
