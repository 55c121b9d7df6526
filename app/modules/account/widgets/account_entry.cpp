/*
 * Paints a flat, full-width button: a 24-pixel icon at x 16 and the text from x 72, elided to fit,
 * both in the primary text colour. Hover and press draw a translucent veil; disabling fades icon
 * and text.
 */
#include "modules/account/widgets/account_entry.h"

#include <QPainter>
#include "core/values/app_themes.h"
#include "globals/widgets/material_icons.h"

AccountEntry::AccountEntry(const QString& iconName, const QString& text, QWidget* parent)
    : QAbstractButton(parent), _iconName(iconName) {
  setText(text);
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setFixedHeight(entryHeight);
}

// The width is the text's advance plus 72; for example, text 100 pixels wide gives 172 by 56.
QSize AccountEntry::sizeHint() const { return {fontMetrics().horizontalAdvance(text()) + 72, entryHeight}; }

void AccountEntry::enterEvent(QEnterEvent* event) {
  _hovered = true;
  update();
  QAbstractButton::enterEvent(event);
}

void AccountEntry::leaveEvent(QEvent* event) {
  _hovered = false;
  update();
  QAbstractButton::leaveEvent(event);
}

void AccountEntry::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QColor color = AppThemes::getPrimaryTextColor();
  // Disabled draws at 0.38 opacity with no veil. When enabled, the veil is the same colour at 0.14
  // while pressed or 0.08 while hovered.
  if (!isEnabled()) color.setAlphaF(0.38f);
  if (isEnabled() && (_hovered || isDown())) {
    QColor veil = color;
    veil.setAlphaF(isDown() ? 0.14f : 0.08f);
    painter.fillRect(rect(), veil);
  }
  MaterialIcons::paint(painter, QRectF(16, (height() - 24) / 2.0, 24, 24), _iconName, color);
  QFont f = font();
  f.setPixelSize(16);
  painter.setFont(f);
  painter.setPen(color);
  // The text runs from x 72 to 16 pixels short of the right edge, and anything longer is cut with
  // an ellipsis.
  const QRect textBox = rect().adjusted(72, 0, -16, 0);
  painter.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft,
                   painter.fontMetrics().elidedText(text(), Qt::ElideRight, textBox.width()));
}
