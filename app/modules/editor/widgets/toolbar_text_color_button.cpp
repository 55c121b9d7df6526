#include "modules/editor/widgets/toolbar_text_color_button.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextCursor>
#include <QTextEdit>
#include "core/async.h"
#include "core/utils/logical_keys.h"
#include "core/utils/misc_helper.h"
#include "core/values/app_themes.h"
#include "core/window_manager.h"
#include "globals/models/rich_text_codec.h"
#include "globals/widgets/material_color_picker.h"
#include "globals/widgets/material_icons.h"

ToolbarTextColorButton::ToolbarTextColorButton(const QString& icon, int iconSize, bool, QTextEdit* controller,
                                               QWidget* parent)
    : QAbstractButton(parent), _icon(icon), _iconSize(iconSize), _normalIconColor(palette().color(QPalette::WindowText)) {
  setObjectName(QStringLiteral("toolbarTextColorButton"));
  // Reached by the keyboard (Tab, F6) as the toolbar's other buttons, not taken by a click.
  setFocusPolicy(Qt::TabFocus);
  setCursor(Qt::PointingHandCursor);
  const int side = qRound(iconSize * buttonFactor);
  setFixedSize(side, side);
  connect(this, &QAbstractButton::clicked, this, [this] { spawn(showColorPicker()); });
  setController(controller);
}

void ToolbarTextColorButton::setController(QTextEdit* controller) {
  if (controller == _controller) return;
  for (const auto& c : _connections) disconnect(c);
  _connections.clear();
  _controller = controller;
  if (controller) {
    // Text, selection and style: every change of the editing value.
    _connections << connect(controller, &QTextEdit::cursorPositionChanged, this, &ToolbarTextColorButton::_didChangeEditingValue)
                 << connect(controller, &QTextEdit::currentCharFormatChanged, this, &ToolbarTextColorButton::_didChangeEditingValue)
                 << connect(controller, &QTextEdit::textChanged, this, &ToolbarTextColorButton::_didChangeEditingValue);
  }
  _didChangeEditingValue();
}

void ToolbarTextColorButton::_didChangeEditingValue() {
  const Json attributes = _controller ? RichTextCodec::inlineAttributesOf(_controller->currentCharFormat()) : Json::object();
  const auto color = attributes.find("color");
  _isToggledColor = color != attributes.end() && color->is_string();
  _isWhite = _isToggledColor && color->get<std::string>() == "#ffffff";
  update();
}

QColor ToolbarTextColorButton::iconColor() const {
  // On the white plate of white text the icon keeps a dark ink, whatever the editor's background.
  if (_isWhite) return QColor(0, 0, 0, 190);
  if (_isToggledColor && _controller) {
    const Json attributes = RichTextCodec::inlineAttributesOf(_controller->currentCharFormat());
    const auto text = attributes.find("color");
    if (text != attributes.end() && text->is_string())
      if (const auto color = RichTextCodec::colorFromText(fromStd(text->get<std::string>()))) return *color;
  }
  return _normalIconColor;
}

QColor ToolbarTextColorButton::fillColor() const {
  // The toolbar stands on the script's own background: only white text gets a plate of its own.
  if (_isToggledColor && _isWhite) return QColor(Qt::white);
  return QColor(Qt::transparent);
}

void ToolbarTextColorButton::setNormalIconColor(const QColor& color) {
  _normalIconColor = color;
  update();
}

void ToolbarTextColorButton::keyPressEvent(QKeyEvent* event) {
  // Space presses it as any button; Return too, as the toolbar's other buttons.
  if (LogicalKeys::isPlainReturn(*event)) {
    animateClick();
    event->accept();
    return;
  }
  QAbstractButton::keyPressEvent(event);
}

QSize ToolbarTextColorButton::sizeHint() const {
  const int side = qRound(_iconSize * buttonFactor);
  return {side, side};
}

void ToolbarTextColorButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath plate;
  plate.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
  painter.fillPath(plate, fillColor());
  if (underMouse() || isDown()) painter.fillPath(plate, QColor(127, 127, 127, isDown() ? 70 : 40));
  const QRectF box((width() - _iconSize) / 2.0, (height() - _iconSize) / 2.0, _iconSize, _iconSize);
  MaterialIcons::paint(painter, box, _icon, iconColor());
}

QCoro::Task<> ToolbarTextColorButton::showColorPicker() {
  if (_open) co_return;
  _open = true;
  QPointer<ToolbarTextColorButton> self(this);
  std::optional<QColor> result;
  try {
    // Transparent marks nothing as chosen.
    const std::optional<QString> title = QStringLiteral("Select Color");
    result = co_await MaterialColorPicker::pick(QColor(Qt::transparent), title);
  } catch (...) {
    if (self) self->_open = false;
    throw;
  }
  if (!self) co_return;
  _open = false;
  if (result) changeColor(*result);
  // Back to the text, picked or not: the next keystroke goes on writing.
  if (_controller) _controller->setFocus(Qt::OtherFocusReason);
}

void ToolbarTextColorButton::changeColor(const QColor& color) {
  if (!_controller) return;
  QTextCharFormat format;
  format.setForeground(color);
  _controller->mergeCurrentCharFormat(format);
  _didChangeEditingValue();
}
