#pragma once
// Prompting state of one script: what the tick moves and what a host streams to its controller,
// plus the script's bookmarks. Kept for the whole run, so it survives switching scripts.
#include <QList>
#include <QString>
#include <optional>
#include "app_export.h"
#include "core/json_util.h"
#include "modules/prompter/models/prompter_menu_item.h"

class APP_EXPORT ScriptState {
 public:
  static constexpr int speedCount = 19;
  static constexpr int maxSpeedIndex = speedCount - 1;

  struct Bookmark {
    QString title;
    // The bookmark's own keyboard command in its JSON form, when it has one.
    std::optional<Json> shortcut;
    double y = 0;
  };
  using BookmarkMenuItem = PrompterMenuItem;  // value: the index into bookmarks

  ScriptState() = default;
  ScriptState(bool initialPaused, int initialSpeedIndex);

  // Speed indexes arrive from settings files and peers; everything that reads one clamps it.
  static int clampSpeedIndex(int speedIndex);

  bool isPaused = false;
  int speedIndex = 0;
  bool isMoveDownward = true;  // the position grows, the text moves up the screen
  double pos = 0;
  int activeBookmarkIndex = -1;
  QList<Bookmark> bookmarks;
  QList<BookmarkMenuItem> bookmarkMenuItems;
};
