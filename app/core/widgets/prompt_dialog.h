#pragma once
// The panel of a modal dialog: centred title, scrollable body, outlined buttons at the end. A
// message or a question opens with its confirming button focused, and Return presses the focused
// button, as a desktop dialog's default button does.
#include <QFrame>
#include <QList>
#include "app_export.h"
#include "core/prompts.h"

class QLineEdit;
class QPushButton;

class APP_EXPORT PromptDialog : public QFrame {
  Q_OBJECT
 public:
  static constexpr int cornerRadius = 8;
  static constexpr int maxTextLines = 8;
  // Set to true on a QLineEdit of a custom form: Return in it then presses the confirming button.
  static constexpr const char* confirmsOnReturnProperty = "confirmsOnReturn";

  // Builds the body for the request's kind; takes ownership of request.content.
  PromptDialog(const PromptRequest& request, QWidget* parent = nullptr);

  QLineEdit* inputField() const { return _input; }
  QList<QPushButton*> buttons() const { return _buttons; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

 Q_SIGNALS:
  void buttonPressed(int index);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QWidget* _body(const PromptRequest& request);

  QLineEdit* _input = nullptr;
  QList<QPushButton*> _buttons;
  bool _confirmsOnReturn = false;
};
