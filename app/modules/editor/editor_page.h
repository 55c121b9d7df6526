#pragma once
// A plain editor screen for the document flows: the document menu, the script tabs and the active
// script's text. The full editor screen replaces its body later.
#include <QPointer>
#include <QWidget>
#include "app_export.h"

class EditorController;
class QAction;
class QLabel;
class QTabBar;
class QTextEdit;
class QTextDocument;
class QToolButton;

class APP_EXPORT EditorPage : public QWidget {
  Q_OBJECT
 public:
  explicit EditorPage(EditorController* controller, QWidget* parent = nullptr);

  QTabBar* tabBar() const { return _tabs; }
  QTextEdit* textEdit() const { return _text; }
  QToolButton* menuButton() const { return _menuButton; }
  // The menu entry of a translation key ("editorSave"), or null.
  QAction* action(const QString& key) const;

 protected:
  // Shown again when a page above it closes (the prompter): the next keystroke lands in the text.
  void showEvent(QShowEvent* event) override;

 private:
  void _rebuild();
  void _refreshDirty();
  void _detach();
  // Menu entries run once the menu has closed.
  void _later(std::function<void()> operation);

  QPointer<EditorController> _controller;
  QToolButton* _menuButton;
  QToolButton* _startButton;
  QLabel* _location;
  QLabel* _dirtyMark;
  QTabBar* _tabs;
  QTextEdit* _text;
  QTextDocument* _placeholder;
  QList<QAction*> _documentActions;  // need an open document
  bool _rebuilding = false;
};
