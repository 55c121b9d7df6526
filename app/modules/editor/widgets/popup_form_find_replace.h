#pragma once
// The find and replace form of the editor's slide panel: previous, counter and next over the
// active script's matches, the text to find, and the replacement with Replace and All.
#include <QPointer>
#include <QWidget>
#include <functional>
#include "app_export.h"

class EditorController;
class QLabel;
class QLineEdit;
class QPushButton;
class ToolbarIconButton;

class APP_EXPORT PopupFormFindReplace : public QWidget {
  Q_OBJECT
 public:
  static constexpr int fieldWidth = 240;

  // onClose toggles the panel that holds the form.
  PopupFormFindReplace(EditorController* controller, std::function<void()> onClose, QWidget* parent = nullptr);

  // What the form shows; when performed, the find field takes the focus 100 ms later.
  void setIsFindPerformed(bool performed, int count, int index);
  bool isFindPerformed() const { return _isFindPerformed; }
  int findResultCount() const { return _findResultCount; }
  int currentFindIndex() const { return _currentFindIndex; }
  QString counterText() const;

  QLineEdit* findField() const { return _findField; }
  QLineEdit* replaceField() const { return _replaceField; }
  QPushButton* findButton() const { return _findButton; }
  QPushButton* replaceButton() const { return _replaceButton; }
  QPushButton* replaceAllButton() const { return _replaceAllButton; }
  ToolbarIconButton* previousButton() const { return _previous; }
  ToolbarIconButton* nextButton() const { return _next; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void _find();
  void _replaceAll();
  void _refresh();
  void _applyColors();

  QPointer<EditorController> _controller;
  std::function<void()> _onClose;
  bool _isFindPerformed = false;
  int _findResultCount = 0;
  int _currentFindIndex = 0;
  ToolbarIconButton* _previous;
  ToolbarIconButton* _next;
  ToolbarIconButton* _close;
  QLabel* _counter;
  QLineEdit* _findField;
  QLineEdit* _replaceField;
  QPushButton* _findButton;
  QPushButton* _replaceButton;
  QPushButton* _replaceAllButton;
};
