#pragma once
// Reports taps, vertical drags and scroll-wheel steps over its child through seven callbacks.
#include <QPointF>
#include <QWidget>
#include <functional>
#include "app_export.h"

class QMouseEvent;
class QWheelEvent;

class APP_EXPORT CustomGestureListener : public QWidget {
  Q_OBJECT
 public:
  using Callback = std::function<void()>;

  // The child fills the listener. Presses the child takes for itself (a button) are its own; the
  // scroll wheel is seen over the whole subtree, whatever the child does with it.
  CustomGestureListener(QWidget* child, Callback onTap, Callback onSecondaryTap, Callback onTertiaryTap,
                        Callback onDragUp, Callback onDragDown, Callback onWheelUp, Callback onWheelDown,
                        QWidget* parent = nullptr);
  ~CustomGestureListener() override;

  QWidget* child() const { return _child; }

  // Leaves the wheel over widget and its children to them: a panel that scrolls with the wheel
  // over the listener's child is not the child's scroll.
  static void leaveWheelTo(QWidget* widget);

  // A drag update fires only when it moves further than this, up or down (logical pixels).
  static constexpr qreal dragThreshold = 3.0;
  // A press that moves further than this is no longer a tap.
  static constexpr qreal tapSlop = 18.0;
  // Movement after which a primary press becomes a drag: a mouse is precise, a finger is not.
  static constexpr qreal mousePanSlop = 2.0;
  static constexpr qreal touchPanSlop = 36.0;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void _handleWheel(const QWheelEvent& event);
  static void _call(const Callback& callback);

  QWidget* _child;
  Callback _onTap, _onSecondaryTap, _onTertiaryTap, _onDragUp, _onDragDown, _onWheelUp, _onWheelDown;

  // The press in progress: which button, where it started, whether it has become a drag.
  Qt::MouseButton _pressButton = Qt::NoButton;
  QPointF _pressPos;
  qreal _lastY = 0;
  bool _touch = false;
  bool _dragging = false;
  bool _tapFailed = false;
};
