/*
 * The bookmarks toolbar button. A click builds a fresh menu from whatever the entries callback
 * returns at that moment, and the menu deletes itself when closed. Choosing Add calls onAdd after
 * a 100 ms delay; choosing a bookmark calls onJump with that bookmark's position.
 */
#include "modules/editor/widgets/popup_menu_button_bookmark.h"

#include <QMenu>
#include <QTimer>
#include "translations/app_translations.h"

PopupMenuButtonBookmark::PopupMenuButtonBookmark(std::function<QList<BookmarkMenuEntry>()> entries,
                                                 std::function<void()> onAdd, std::function<void(int)> onJump,
                                                 QWidget* parent)
    : ToolbarIconButton(QStringLiteral("bookmarks"), 18, tr_(QStringLiteral("editorBookmarkToolbarTooltip")), parent),
      _entries(std::move(entries)), _onAdd(std::move(onAdd)), _onJump(std::move(onJump)) {
  setObjectName(QStringLiteral("popupMenuButtonBookmark"));
  connect(this, &QToolButton::clicked, this, &PopupMenuButtonBookmark::openMenu);
}

void PopupMenuButtonBookmark::openMenu() {
  // _menu is a QPointer, so it is already null once a previous menu has closed and deleted itself;
  // only a menu that is still open gets closed here.
  if (_menu) _menu->close();
  auto* menu = new QMenu(this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->setObjectName(QStringLiteral("bookmarkMenu"));
  QAction* add = menu->addAction(tr_(QStringLiteral("editorBookmarkAdd")));
  // The marker string in the data sets the Add action apart from the jump actions, whose data is
  // an int position.
  add->setData(QString::fromLatin1(keyAdd));
  // The dialog opens once the menu has gone.
  connect(add, &QAction::triggered, this, [this] {
    QTimer::singleShot(100, this, [this] {
      if (_onAdd) _onAdd();
    });
  });
  // A missing entries callback gives an empty list, so the menu shows only Add, with no separator.
  const QList<BookmarkMenuEntry> entries = _entries ? _entries() : QList<BookmarkMenuEntry>();
  if (!entries.isEmpty()) menu->addSeparator();
  for (const BookmarkMenuEntry& entry : entries) {
    QAction* jump = menu->addAction(entry.title);
    jump->setData(entry.position);
    connect(jump, &QAction::triggered, this, [this, position = entry.position] {
      if (_onJump) _onJump(position);
    });
  }
  _menu = menu;
  // Opens at the button's bottom-left corner, mapped to screen coordinates.
  menu->popup(mapToGlobal(QPoint(0, height())));
}
