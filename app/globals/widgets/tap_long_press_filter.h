#pragma once
// Tells taps from long presses on a widget (the page title, the About box's build line).
#include <QElapsedTimer>
#include <QObject>
#include <QPointF>
#include <QTimer>
#include "app_export.h"

class QWidget;

class APP_EXPORT TapLongPressFilter : public QObject {
  Q_OBJECT
 public:
  static constexpr int longPressMs = 500;
  // A press that moves further than this is a drag: neither a tap nor a long press.
  static constexpr qreal slop = 8.0;

  // Watches presses that reach target (its own or those its children leave to it).
  explicit TapLongPressFilter(QWidget* target);

 Q_SIGNALS:
  void tapped();
  void longPressed();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QTimer _timer;
  QPointF _pressPos;
  bool _pressed = false;
};
