/*
 * Lays its views out left to right and starts a new line when the next view would pass the width,
 * 4 px apart both ways. A single routine, _arrange, both measures (for heightForWidth and
 * sizeHint) and places views (on resize and when a child asks for layout). The preferred width is
 * the views' summed widths, capped at the line width the owner sets.
 */
#include "modules/settings/widgets/chip_wrap.h"

#include <QEvent>
#include <algorithm>

ChipWrap::ChipWrap(QWidget* parent) : QWidget(parent) {
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

void ChipWrap::addView(QWidget* view) {
  view->setParent(this);
  _views << view;
  view->show();
  updateGeometry();
}

void ChipWrap::setLineWidth(int width) {
  // A zero or negative width becomes 1, and an unchanged width skips the relayout.
  width = std::max(1, width);
  if (width == _lineWidth) return;
  _lineWidth = width;
  updateGeometry();
}

int ChipWrap::_naturalWidth() const {
  int total = 0;
  // Spacing is added only between views, never before the first.
  for (const QWidget* v : _views) total += v->sizeHint().width() + (total ? spacing : 0);
  return total;
}

int ChipWrap::_arrange(int width, bool apply) const {
  int x = 0, y = 0, lineHeight = 0;
  QList<QPair<QWidget*, QRect>> line;
  auto flush = [&] {
    // Views of one line are centred on each other.
    if (apply)
      for (auto& [view, box] : line) view->setGeometry(box.translated(0, (lineHeight - box.height()) / 2));
    line.clear();
  };
  for (QWidget* v : _views) {
    QSize s = v->sizeHint();
    // A view wider than the line is narrowed to the line instead of overflowing it.
    s.setWidth(std::min(s.width(), width));
    // The x > 0 test keeps at least one view on every line. For example, at width 100 with views
    // 60 and 50 wide, the second would end at 64 + 50 = 114, so it drops to the next line, 4 px
    // below the first line's height.
    if (x > 0 && x + s.width() > width) {
      flush();
      y += lineHeight + spacing;
      x = 0;
      lineHeight = 0;
    }
    line.append({v, QRect(QPoint(x, y), s)});
    x += s.width() + spacing;
    lineHeight = std::max(lineHeight, s.height());
  }
  flush();
  // This is the top of the last line plus its tallest view, or 0 with no views.
  return y + lineHeight;
}

int ChipWrap::heightForWidth(int width) const { return _arrange(width, false); }

QSize ChipWrap::sizeHint() const {
  const int w = std::min(_naturalWidth(), _lineWidth);
  return {w, heightForWidth(w)};
}

QSize ChipWrap::minimumSizeHint() const { return sizeHint(); }

void ChipWrap::resizeEvent(QResizeEvent*) { _arrange(width(), true); }

bool ChipWrap::event(QEvent* event) {
  // A chip that changes its size moves the others.
  if (event->type() == QEvent::LayoutRequest) {
    updateGeometry();
    _arrange(width(), true);
  }
  return QWidget::event(event);
}
