/*
 * Shows a colour as a rounded swatch. A click starts pick(), which awaits the palette picker
 * dialog and reports a chosen colour through colorChanged. The pick does not change the swatch:
 * its colour changes only through setColor.
 */
#include "globals/widgets/color_picker_button.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include "core/async.h"
#include "core/utils/misc_helper.h"
#include "core/window_manager.h"
#include "globals/widgets/material_color_picker.h"

ColorPickerButton::ColorPickerButton(const QColor& color, QWidget* parent) : QAbstractButton(parent), _color(color) {
  setObjectName(QStringLiteral("colorPickerButton"));
  setFixedSize(side, side);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  // The click handler does not wait for the dialog; the coroutine is handed to spawn.
  connect(this, &QAbstractButton::clicked, this, [this] { spawn(pick()); });
}

void ColorPickerButton::setColor(const QColor& color) {
  _color = color;
  update();
}

QCoro::Task<> ColorPickerButton::pick() {
  if (_open) co_return;  // one dialog per button
  _open = true;
  // The button may be destroyed while the dialog is open, so after the await it is reached only
  // through this guard.
  QPointer<ColorPickerButton> self(this);
  std::optional<QColor> result;
  try {
    result = co_await MaterialColorPicker::pick(_color);
  } catch (...) {
    // An error from the picker still clears the guard, so later clicks can open the dialog again,
    // and then the error is passed on.
    if (self) self->_open = false;
    throw;
  }
  if (!self) co_return;
  self->_open = false;
  // An empty result emits nothing.
  if (result) Q_EMIT self->colorChanged(*result);
}

void ColorPickerButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  path.addRoundedRect(box, radius, radius);
  painter.fillPath(path, _color);
  // A faint edge keeps a swatch visible on a background of its own colour.
  QColor edge = palette().color(QPalette::WindowText);
  // With focus the edge becomes stronger and two pixels wide.
  edge.setAlphaF(hasFocus() ? 0.8f : 0.25f);
  painter.setPen(QPen(edge, hasFocus() ? 2 : 1));
  painter.drawPath(path);
}
