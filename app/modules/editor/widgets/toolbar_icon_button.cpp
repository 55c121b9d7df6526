#include "modules/editor/widgets/toolbar_icon_button.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include "globals/widgets/material_icons.h"

ToolbarIconButton::ToolbarIconButton(const QString& icon, int iconSize, const QString& toolTip, QWidget* parent)
    : QToolButton(parent), _icon(icon), _iconSize(iconSize), _color(palette().color(QPalette::WindowText)) {
  setObjectName(icon);
  setToolTip(toolTip);
  // Reached by the keyboard (Tab, F6) but not taken by a click: a click leaves the keyboard in the
  // text, with the caret where it was.
  setFocusPolicy(Qt::TabFocus);
  setCursor(Qt::PointingHandCursor);
  setAutoRaise(true);
}

bool ToolbarIconButton::event(QEvent* event) {
  if (event->type() == QEvent::ToolTipChange) {
    if (accessibleName().isEmpty() || accessibleName() == _namedAfter) setAccessibleName(toolTip());
    _namedAfter = toolTip();
  }
  return QToolButton::event(event);
}

void ToolbarIconButton::setIconName(const QString& icon) {
  _icon = icon;
  update();
}

void ToolbarIconButton::setIconColor(const QColor& color) {
  _color = color;
  update();
}

void ToolbarIconButton::setOutlined(bool outlined) {
  _outlined = outlined;
  update();
}

QSize ToolbarIconButton::sizeHint() const {
  const int side = qRound(_iconSize * 1.77);
  return {side, side};
}

void ToolbarIconButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF plate = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QPainterPath shape;
  shape.addRoundedRect(plate, 4, 4);
  QColor tint = _color;
  if (isChecked()) {
    tint.setAlphaF(0.22f);
    painter.fillPath(shape, tint);
  } else if (isEnabled() && (underMouse() || isDown())) {
    tint.setAlphaF(isDown() ? 0.2f : 0.1f);
    painter.fillPath(shape, tint);
  }
  QColor ink = _color;
  if (!isEnabled()) ink.setAlphaF(0.35f);
  if (_outlined) {
    QColor edge = ink;
    edge.setAlphaF(edge.alphaF() * 0.6f);
    painter.setPen(QPen(edge, 1));
    painter.drawPath(shape);
  }
  if (hasFocus()) {
    // A clear frame, two pixels wide, in the icon's own colour, which reads on the bar it stands on.
    QColor frame = _color;
    frame.setAlphaF(1.0f);
    painter.setPen(QPen(frame, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 4, 4);
  }
  const QRectF box((width() - _iconSize) / 2.0, (height() - _iconSize) / 2.0, _iconSize, _iconSize);
  MaterialIcons::paint(painter, box, _icon, ink);
}
