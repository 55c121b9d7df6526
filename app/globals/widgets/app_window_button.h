#pragma once
// One of the window buttons of the title bar: minimise, maximise or restore, close.
#include <QAbstractButton>
#include <QColor>
#include "app_export.h"

class APP_EXPORT AppWindowButton : public QAbstractButton {
  Q_OBJECT
 public:
  enum class Kind { minimize, maximize, close };
  static constexpr int buttonWidth = 46;

  AppWindowButton(Kind kind, QWidget* parent = nullptr);

  Kind kind() const { return _kind; }
  // The icon of the maximise button follows the window: restore while maximised.
  void setMaximized(bool maximized);
  // The fill under the pointer and while pressed.
  static QColor hoverColor(Kind kind);
  static QColor pressedColor(Kind kind);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  QString _iconName() const;

  Kind _kind;
  bool _maximized = false;
  bool _hovered = false;
};
