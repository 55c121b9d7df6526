#pragma once
// A bookmark as the prompter jumps to it: its menu title, its shortcut and the y of its line.
#include <QString>
#include <optional>
#include "globals/models/bookmark_shortcut.h"

struct BookmarkEntry {
  QString title;
  std::optional<BookmarkShortcut> shortcut;
  double y = 0.0;
};
