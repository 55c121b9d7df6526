#include "globals/widgets/custom_gesture_listener.h"
#include <QApplication>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QtMath>

namespace {

constexpr const char* ownsWheelProperty = "kestrivaneOwnsWheel";

bool fromTouch(const QMouseEvent& event) {
  const QPointingDevice* device = event.pointingDevice();
  return device && device->type() == QInputDevice::DeviceType::TouchScreen;
}

}  // namespace

CustomGestureListener::CustomGestureListener(QWidget* child, Callback onTap, Callback onSecondaryTap,
                                             Callback onTertiaryTap, Callback onDragUp, Callback onDragDown,
                                             Callback onWheelUp, Callback onWheelDown, QWidget* parent)
    : QWidget(parent),
      _child(child),
      _onTap(std::move(onTap)),
      _onSecondaryTap(std::move(onSecondaryTap)),
      _onTertiaryTap(std::move(onTertiaryTap)),
      _onDragUp(std::move(onDragUp)),
      _onDragDown(std::move(onDragDown)),
      _onWheelUp(std::move(onWheelUp)),
      _onWheelDown(std::move(onWheelDown)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  if (_child) layout->addWidget(_child);
  // A scroll view under the listener would swallow the wheel before it bubbles up, so wheel
  // events are looked at on their way in instead.
  if (qApp) qApp->installEventFilter(this);
}

CustomGestureListener::~CustomGestureListener() {
  if (qApp) qApp->removeEventFilter(this);
}

void CustomGestureListener::leaveWheelTo(QWidget* widget) {
  if (widget) widget->setProperty(ownsWheelProperty, true);
}

void CustomGestureListener::_call(const Callback& callback) {
  if (callback) callback();
}

// Touches that no widget takes arrive here as mouse events synthesised by Qt; only the slops differ.
void CustomGestureListener::mousePressEvent(QMouseEvent* event) {
  event->accept();
  if (event->button() == Qt::MiddleButton) {
    // The tertiary tap is the press itself, not the click.
    _call(_onTertiaryTap);
    return;
  }
  // A second button during a press changes nothing; a press whose release went elsewhere is over.
  if (_pressButton != Qt::NoButton && event->buttons().testFlag(_pressButton)) return;
  if (event->button() != Qt::LeftButton && event->button() != Qt::RightButton) return;
  _pressButton = event->button();
  _pressPos = event->position();
  _lastY = event->position().y();
  _touch = fromTouch(*event);
  _dragging = false;
  _tapFailed = false;
}

// The second press of a double click is one more press: each click is a tap of its own.
void CustomGestureListener::mouseDoubleClickEvent(QMouseEvent* event) { mousePressEvent(event); }

void CustomGestureListener::mouseMoveEvent(QMouseEvent* event) {
  event->accept();
  if (_pressButton == Qt::NoButton) return;
  const QPointF pos = event->position();
  const qreal moved = QLineF(_pressPos, pos).length();
  if (moved > tapSlop) _tapFailed = true;
  if (_pressButton != Qt::LeftButton) return;  // only the primary button drags
  if (!_dragging) {
    // Passing the slop starts the drag, and the movement so far, from the press, is its first update.
    if (moved <= (_touch ? touchPanSlop : mousePanSlop)) return;
    _dragging = true;
    _tapFailed = true;
  }
  const qreal dy = pos.y() - _lastY;
  _lastY = pos.y();
  if (dy < -dragThreshold) _call(_onDragUp);
  else if (dy > dragThreshold) _call(_onDragDown);
}

void CustomGestureListener::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  if (event->button() != _pressButton) return;
  const Qt::MouseButton button = _pressButton;
  const bool tap = !_dragging && !_tapFailed && QLineF(_pressPos, event->position()).length() <= tapSlop;
  _pressButton = Qt::NoButton;
  _dragging = false;
  if (tap) _call(button == Qt::LeftButton ? _onTap : _onSecondaryTap);
}

bool CustomGestureListener::eventFilter(QObject* watched, QEvent* event) {
  // Only the first delivery is spontaneous; the copies Qt hands on to the parents are not, so
  // each wheel step counts once however far it travels.
  if (event->type() != QEvent::Wheel || !event->spontaneous() || !watched->isWidgetType()) return false;
  auto* receiver = static_cast<QWidget*>(watched);
  if (receiver != this && !isAncestorOf(receiver)) return false;
  for (QWidget* w = receiver; w && w != this; w = w->parentWidget())
    if (w->property(ownsWheelProperty).toBool()) return false;
  _handleWheel(*static_cast<QWheelEvent*>(event));
  return false;
}

// A scroll step counts like a scroll offset: positive when the wheel turns towards the reader
// (the text would move on up), which is the opposite sign of Qt's angle delta.
void CustomGestureListener::_handleWheel(const QWheelEvent& event) {
  const QPoint delta = event.pixelDelta().isNull() ? event.angleDelta() : event.pixelDelta();
  // Touchpads open and close a scroll with empty events that are no step at all.
  const Qt::ScrollPhase phase = event.phase();
  if (delta.isNull() && (phase == Qt::ScrollBegin || phase == Qt::ScrollEnd)) return;
  const int scrollDy = -delta.y();
  _call(scrollDy > 0 ? _onWheelUp : _onWheelDown);
}
