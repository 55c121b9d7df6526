#pragma once
// The bookmarks button of the script toolbar: a menu with Add Bookmark and, in document order,
// every bookmark of the script, which the editor scrolls to when chosen.
#include <QList>
#include <QMenu>
#include <QPointer>
#include <functional>
#include "app_export.h"
#include "modules/editor/widgets/toolbar_icon_button.h"

struct BookmarkMenuEntry {
  int position;  // where the bookmark's embed stands in the script
  QString title;
};

class APP_EXPORT PopupMenuButtonBookmark : public ToolbarIconButton {
  Q_OBJECT
 public:
  static constexpr const char* keyAdd = "[keyAdd]";

  // entries is asked each time the menu opens, so the list always follows the text.
  PopupMenuButtonBookmark(std::function<QList<BookmarkMenuEntry>()> entries, std::function<void()> onAdd,
                          std::function<void(int position)> onJump, QWidget* parent = nullptr);

  // Opens the menu below the button; it deletes itself when it closes.
  void openMenu();
  QMenu* menu() const { return _menu; }

 private:
  std::function<QList<BookmarkMenuEntry>()> _entries;
  std::function<void()> _onAdd;
  std::function<void(int)> _onJump;
  QPointer<QMenu> _menu;
};
