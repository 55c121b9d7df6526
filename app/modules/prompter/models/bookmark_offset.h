#pragma once
// Where a bookmark embed stood in the laid-out script: its data text and its line's document offset.
#include <QString>

struct BookmarkOffset {
  QString bookmarkData;
  qint64 documentOffset = 0;
  bool operator==(const BookmarkOffset&) const = default;
};
