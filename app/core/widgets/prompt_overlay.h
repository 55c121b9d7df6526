#pragma once
// The modal barrier over the whole window that holds one dialog or sheet and keeps focus inside it.
#include <QPointer>
#include <QWidget>
#include "app_export.h"

class APP_EXPORT PromptOverlay : public QWidget {
  Q_OBJECT
 public:
  enum class Placement { center, bottom };
  static constexpr int barrierAlpha = 138;  // black at 54 %

  // Takes ownership of panel; covers window and follows its size.
  PromptOverlay(QWidget* window, QWidget* panel, Placement placement);
  ~PromptOverlay() override;

  QWidget* panel() const { return _panel; }
  bool isTopmost() const;
  // Shows the overlay above everything in the window; sheets slide up.
  void open();
  void layoutPanel();

 Q_SIGNALS:
  // A press outside the panel, or Escape.
  void barrierTapped();
  void escapePressed();

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void _keepFocus(QWidget* now);
  QWidget* _firstStop() const;
  QRect _panelRect() const;

  QWidget* _panel;
  Placement _placement;
  QMetaObject::Connection _focusWatch;
  QPointer<QWidget> _returnFocusTo;
};
