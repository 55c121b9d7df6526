/*
 * Draws one line of text, left-aligned and vertically centred, cut with a trailing ellipsis to the
 * widget's width. The preferred width is the whole text and the minimum is the ellipsis alone,
 * each plus two pixels, at the font's line height.
 */
#include "globals/widgets/app_elided_label.h"

#include <QPainter>

AppElidedLabel::AppElidedLabel(const QString& text, QWidget* parent) : QWidget(parent), _text(text) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void AppElidedLabel::setText(const QString& text) {
  _text = text;
  // The size hint depends on the text, so layouts are told to read it again.
  updateGeometry();
  update();
}

void AppElidedLabel::setColor(const QColor& color) {
  QPalette p = palette();
  p.setColor(QPalette::WindowText, color);
  setPalette(p);
}

QSize AppElidedLabel::sizeHint() const {
  const QFontMetrics metrics(font());
  return {metrics.horizontalAdvance(_text) + 2, metrics.height()};
}

QSize AppElidedLabel::minimumSizeHint() const {
  const QFontMetrics metrics(font());
  return {metrics.horizontalAdvance(QStringLiteral("\u2026")) + 2, metrics.height()};
}

void AppElidedLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(palette().color(QPalette::WindowText));
  const QFontMetrics metrics(font());
  painter.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft, metrics.elidedText(_text, Qt::ElideRight, width()));
}
