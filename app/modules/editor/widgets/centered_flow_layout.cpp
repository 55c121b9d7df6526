/*
 * Lays items out in rows that wrap when the width runs out, with each row centred. setGeometry
 * places items through _arrange, and heightForWidth calls the same pass with placing off, only to
 * measure. The layout owns its items and deletes them when it is destroyed.
 */
#include "modules/editor/widgets/centered_flow_layout.h"

#include <QWidget>

CenteredFlowLayout::CenteredFlowLayout(QWidget* parent, int spacing) : QLayout(parent) {
  setSpacing(spacing);
  setContentsMargins(0, 0, 0, 0);
}

CenteredFlowLayout::~CenteredFlowLayout() {
  while (QLayoutItem* item = takeAt(0)) delete item;
}

void CenteredFlowLayout::addItem(QLayoutItem* item) { _items.append(item); }

QLayoutItem* CenteredFlowLayout::takeAt(int index) {
  // An index out of range gives nullptr, which is what ends the destructor's loop.
  if (index < 0 || index >= _items.size()) return nullptr;
  return _items.takeAt(index);
}

void CenteredFlowLayout::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  _arrange(rect, true);
}

QSize CenteredFlowLayout::sizeHint() const {
  int width = 0, height = 0;
  for (QLayoutItem* item : _items) {
    if (item->isEmpty()) continue;
    // Every visible item adds its width plus one gap, so a trailing gap is counted. For example,
    // three items 20 wide with spacing 2 give 66.
    width += item->sizeHint().width() + spacing();
    height = qMax(height, item->sizeHint().height());
  }
  const QMargins m = contentsMargins();
  return {width + m.left() + m.right(), height + m.top() + m.bottom()};
}

QSize CenteredFlowLayout::minimumSize() const {
  QSize size;
  for (QLayoutItem* item : _items)
    if (!item->isEmpty()) size = size.expandedTo(item->minimumSize());
  const QMargins m = contentsMargins();
  return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

int CenteredFlowLayout::_arrange(const QRect& rect, bool place) const {
  const QRect area = rect.marginsRemoved(contentsMargins());
  const int gap = spacing();
  // Rows first, then each row is placed centred in the width.
  QList<QList<QLayoutItem*>> rows(1);
  QList<int> widths(1, 0);
  for (QLayoutItem* item : _items) {
    if (item->isEmpty()) continue;
    const int w = item->sizeHint().width();
    // A row that is still empty always takes the item, so an item wider than the area gets a row
    // of its own. For example, with width 100 and gap 2, items of 60 and 40 need 102 and wrap.
    if (!rows.last().isEmpty() && widths.last() + gap + w > area.width()) {
      rows.append(QList<QLayoutItem*>());
      widths.append(0);
    }
    widths.last() += (rows.last().isEmpty() ? 0 : gap) + w;
    rows.last().append(item);
  }
  int y = area.top();
  for (int r = 0; r < rows.size(); ++r) {
    int rowHeight = 0;
    for (QLayoutItem* item : rows[r]) rowHeight = qMax(rowHeight, item->sizeHint().height());
    // qMax keeps an overwide row at the left edge.
    int x = area.left() + qMax(0, (area.width() - widths[r]) / 2);
    for (QLayoutItem* item : rows[r]) {
      const QSize s = item->sizeHint();
      // Shorter items are centred vertically in the row.
      if (place) item->setGeometry(QRect(QPoint(x, y + (rowHeight - s.height()) / 2), s));
      x += s.width() + gap;
    }
    // Gaps go only between rows, not after the last one.
    y += rowHeight + (r + 1 < rows.size() ? gap : 0);
  }
  const QMargins m = contentsMargins();
  // The height includes the margins.
  return y - area.top() + m.top() + m.bottom();
}
