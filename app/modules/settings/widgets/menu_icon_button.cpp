/*
 * A fixed-size tool button that, on click, pops up a menu built from its entries just below its
 * bottom-left corner. It re-emits the picked action's data as chosen. Its icon is drawn by a
 * callback at the button's pixel size and device pixel ratio.
 */
#include "modules/settings/widgets/menu_icon_button.h"

#include <QEvent>
#include <QMenu>

MenuIconButton::MenuIconButton(QWidget* parent) : QToolButton(parent) {
  setAutoRaise(true);
  setCursor(Qt::PointingHandCursor);
  setFixedSize(buttonSize, buttonSize);
  setIconSize(QSize(iconPixels, iconPixels));
  connect(this, &QToolButton::clicked, this, &MenuIconButton::openMenu);
}

void MenuIconButton::setIconSource(std::function<QPixmap(int size, qreal devicePixelRatio)> icon) {
  _icon = std::move(icon);
  _refreshIcon();
}

void MenuIconButton::setEntries(QList<PopupMenuButton::Entry> entries, std::optional<QString> current) {
  _entries = std::move(entries);
  _current = std::move(current);
}

void MenuIconButton::openMenu() {
  // While the menu from an earlier click still exists, a further click opens none.
  if (_menu) return;
  QMenu* menu = PopupMenuButton::createMenu(_entries, _current, this);
  connect(menu, &QMenu::triggered, this, [this](QAction* action) { Q_EMIT chosen(action->data().toString()); });
  _menu = menu;
  menu->popup(mapToGlobal(QPoint(0, height())));
}

void MenuIconButton::_refreshIcon() {
  if (_icon) setIcon(QIcon(_icon(iconPixels, devicePixelRatioF())));
}

void MenuIconButton::changeEvent(QEvent* event) {
  QToolButton::changeEvent(event);
  // The pixmap is asked for again, so the icon follows the new palette or style.
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) _refreshIcon();
}
