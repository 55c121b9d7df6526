/*
 * Wraps text at word boundaries, or anywhere when a word is too long, and keeps at most maxLines
 * lines. The last line carries all the remaining text, elided to fit on one line. The size hints,
 * painting and isCut all go through lines(), so the reported height and the drawn lines agree at
 * any width.
 */
#include "core/widgets/line_limited_label.h"

#include <QEvent>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>

LineLimitedLabel::LineLimitedLabel(const QString& text, int maxLines, QWidget* parent)
    : QWidget(parent), _text(text), _maxLines(std::max(1, maxLines)) {
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

void LineLimitedLabel::setText(const QString& text) {
  if (text == _text) return;
  _text = text;
  updateGeometry();
  update();
}

int LineLimitedLabel::heightForWidth(int width) const {
  // At least one line, so an empty text keeps one line of height.
  return int(std::max<qsizetype>(1, lines(width).size())) * fontMetrics().lineSpacing();
}

QSize LineLimitedLabel::sizeHint() const {
  // Prefers the single-line width plus a little slack, capped at 400 pixels, with the height that
  // width needs.
  const int w = std::min(fontMetrics().horizontalAdvance(_text) + 2, 400);
  return {w, heightForWidth(w)};
}

QSize LineLimitedLabel::minimumSizeHint() const {
  return {fontMetrics().horizontalAdvance(QStringLiteral("W\u2026")), fontMetrics().lineSpacing()};
}

void LineLimitedLabel::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange) updateGeometry();
  QWidget::changeEvent(event);
}

void LineLimitedLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(palette().color(QPalette::WindowText));
  painter.setFont(font());
  const QStringList shown = lines(width());
  const int lineHeight = fontMetrics().lineSpacing();
  // Centres the lines vertically when the widget is taller than they need.
  const int top = std::max(0, (height() - int(shown.size()) * lineHeight) / 2);
  for (int i = 0; i < shown.size(); ++i)
    painter.drawText(QPointF(0, top + i * lineHeight + fontMetrics().ascent()), shown[i]);
}

bool LineLimitedLabel::isCut(int width) const {
  const QStringList shown = lines(width);
  // Cut only when the ellipsis came from eliding, not when the text itself ends with one.
  return !shown.isEmpty() && shown.last().endsWith(QChar(0x2026)) && !_text.endsWith(QChar(0x2026));
}

QStringList LineLimitedLabel::lines(int width) const {
  QStringList out;
  QTextLayout layout(_text, font());
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(std::max(1, width));
    // With maxLines 3, two lines are taken as laid out. The third holds everything from its start,
    // with whitespace simplified, elided at the width.
    if (out.size() == _maxLines - 1) {
      const QString rest = _text.mid(line.textStart());
      out << fontMetrics().elidedText(rest.simplified(), Qt::ElideRight, std::max(1, width));
      break;
    }
    out << _text.mid(line.textStart(), line.textLength()).trimmed();
  }
  layout.endLayout();
  return out;
}
