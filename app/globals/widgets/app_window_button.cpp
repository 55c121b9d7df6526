/*
 * Paints one title-bar window button: a fill for the hover or pressed state, and a Material icon
 * at 60% alpha of the primary text colour. The enter and leave handlers keep `_hovered` up to
 * date. setMaximized swaps the maximise icon for the restore icon.
 */
#include "globals/widgets/app_window_button.h"

#include <QPainter>
#include "core/values/app_themes.h"
#include "globals/widgets/material_icons.h"

AppWindowButton::AppWindowButton(Kind kind, QWidget* parent) : QAbstractButton(parent), _kind(kind) {
  // The buttons never take focus, so clicking one leaves the keyboard focus where it was. The
  // vertical policy lets them fill the title bar's height.
  setFocusPolicy(Qt::NoFocus);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
  setAttribute(Qt::WA_Hover, true);
  static const char* const names[] = {"windowMinimize", "windowMaximize", "windowClose"};
  // The table is indexed by the enum value, so its order must match Kind.
  setObjectName(QString::fromLatin1(names[int(kind)]));
}

void AppWindowButton::setMaximized(bool maximized) {
  _maximized = maximized;
  update();
}

QColor AppWindowButton::hoverColor(Kind kind) {
  // Close uses its own fixed opaque colour. The others lay a white wash over the bar at qRound(0.3
  // * 255) = 77 alpha, and 153 when pressed.
  return kind == Kind::close ? QColor(0xFFD32F2F) : QColor(255, 255, 255, qRound(0.3 * 255));
}

QColor AppWindowButton::pressedColor(Kind kind) {
  return kind == Kind::close ? QColor(0xFFB71C1C) : QColor(255, 255, 255, qRound(0.6 * 255));
}

QSize AppWindowButton::sizeHint() const { return {buttonWidth, 32}; }

QString AppWindowButton::_iconName() const {
  switch (_kind) {
    case Kind::minimize: return QStringLiteral("minimize");
    case Kind::maximize: return _maximized ? QStringLiteral("filter_none") : QStringLiteral("crop_square");
    case Kind::close: return QStringLiteral("close");
  }
  // Reached only for a value outside the enum; it gives an empty icon name.
  return {};
}

void AppWindowButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The pressed fill takes precedence over the hover fill.
  if (isDown()) painter.fillRect(rect(), pressedColor(_kind));
  else if (_hovered) painter.fillRect(rect(), hoverColor(_kind));
  QColor icon = AppThemes::getPrimaryTextColor();
  icon.setAlphaF(0.6f);
  // The maximise and restore glyphs are drawn at 16 px against 18 px for the others.
  const int size = _kind == Kind::maximize ? 16 : 18;
  QRectF box(0, 0, size, size);
  box.moveCenter(QRectF(rect()).center());
  MaterialIcons::paint(painter, box, _iconName(), icon);
}

void AppWindowButton::enterEvent(QEnterEvent* event) {
  _hovered = true;
  update();
  QAbstractButton::enterEvent(event);
}

void AppWindowButton::leaveEvent(QEvent* event) {
  _hovered = false;
  update();
  QAbstractButton::leaveEvent(event);
}
