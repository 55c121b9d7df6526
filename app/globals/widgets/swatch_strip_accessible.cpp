/*
 * Presents a swatch strip to assistive technology as a list with one item per colour. Items are
 * interfaces with no QObject of their own, created on demand by child() and registered with
 * QAccessible. Their ids are kept in _items and deleted along with the strip's interface. Each
 * item reads its name, rectangle and state from the strip when asked, so nothing goes stale when
 * the colours change, and an item whose index is past the colour count reports itself invalid.
 */
#include "globals/widgets/swatch_strip_accessible.h"

#include <QColor>
#include "globals/widgets/material_color_picker.h"

namespace {
// One swatch of a strip; it lives as long as the strip's interface keeps it registered.
class SwatchItem : public QAccessibleInterface {
 public:
  SwatchItem(const SwatchStripAccessible* strip, int index) : _strip(strip), _index(index) {}

  // Items are not removed when the colour list shrinks, so validity is checked against the current
  // count.
  bool isValid() const override { return _strip && _strip->isValid() && _index < _strip->strip()->colors().size(); }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return _strip->window(); }
  QAccessibleInterface* parent() const override { return const_cast<SwatchStripAccessible*>(_strip); }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessibleInterface* focusChild() const override { return nullptr; }
  QAccessible::Role role() const override { return QAccessible::ListItem; }
  void setText(QAccessible::Text, const QString&) override {}

  QString text(QAccessible::Text t) const override {
    if (t != QAccessible::Name && t != QAccessible::Description) return {};
    const detail::SwatchStrip* strip = _strip->strip();
    const QString name = strip->nameOf(_index);
    // The description is always the colour's hex code, and the name is too when the strip has no
    // name for it.
    if (t == QAccessible::Description || name.isEmpty())
      return QColor::fromRgba(strip->colors().value(_index)).name(QColor::HexRgb);
    return name;
  }

  QRect rect() const override {
    const detail::SwatchStrip* strip = _strip->strip();
    const QRect cell = strip->cellRect(_index);
    // Screen coordinates, as assistive technology expects.
    return QRect(strip->mapToGlobal(cell.topLeft()), cell.size());
  }

  QAccessible::State state() const override {
    QAccessible::State state;
    const detail::SwatchStrip* strip = _strip->strip();
    state.selectable = true;
    state.selected = strip->selected() == _index;
    state.focusable = true;
    // Focused only while the strip has focus and its current cell is this one.
    state.focused = strip->hasFocus() && strip->current() == _index;
    state.invisible = !strip->isVisible();
    return state;
  }

 private:
  const SwatchStripAccessible* _strip;
  int _index;
};
}  // namespace

SwatchStripAccessible::SwatchStripAccessible(detail::SwatchStrip* strip) : QAccessibleWidget(strip, QAccessible::List) {}

SwatchStripAccessible::~SwatchStripAccessible() {
  for (QAccessible::Id id : std::as_const(_items)) QAccessible::deleteAccessibleInterface(id);
}

void SwatchStripAccessible::install() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  QAccessible::installFactory([](const QString&, QObject* object) -> QAccessibleInterface* {
    auto* strip = qobject_cast<detail::SwatchStrip*>(object);
    return strip ? new SwatchStripAccessible(strip) : nullptr;
  });
}

detail::SwatchStrip* SwatchStripAccessible::strip() const { return static_cast<detail::SwatchStrip*>(widget()); }

int SwatchStripAccessible::childCount() const { return int(strip()->colors().size()); }

QAccessibleInterface* SwatchStripAccessible::child(int index) const {
  if (index < 0 || index >= childCount()) return nullptr;
  // Items are created up to the index asked for, so each index keeps one registered id and
  // repeated calls return the same interface.
  while (_items.size() <= index) {
    auto* item = new SwatchItem(this, int(_items.size()));
    _items << QAccessible::registerAccessibleInterface(item);
  }
  return QAccessible::accessibleInterface(_items[index]);
}

int SwatchStripAccessible::indexOfChild(const QAccessibleInterface* child) const {
  for (int i = 0; i < _items.size(); ++i)
    if (QAccessible::accessibleInterface(_items[i]) == child) return i < childCount() ? i : -1;
  return -1;
}

QAccessibleInterface* SwatchStripAccessible::childAt(int x, int y) const {
  // Hit testing happens in strip coordinates, against each cell in turn.
  const QPoint at = strip()->mapFromGlobal(QPoint(x, y));
  for (int i = 0; i < childCount(); ++i)
    if (strip()->cellRect(i).contains(at)) return child(i);
  return nullptr;
}

QAccessibleInterface* SwatchStripAccessible::focusChild() const {
  // The cell the keyboard points at, given only while the strip has focus.
  return strip()->hasFocus() ? child(strip()->current()) : nullptr;
}
