#pragma once
// The data of a bookmark embed: a JSON text {"label": ..., "shortcutCommand": ... or null} that the
// editor writes and the prompter reads. Readers never throw: bad data reads as no shortcut.
#include <QString>
#include <optional>
#include "app_export.h"
#include "core/json_util.h"
#include "globals/models/bookmark_shortcut.h"

class APP_EXPORT BookmarkEmbed {
 public:
  BookmarkEmbed() = delete;

  static constexpr const char* embedKind = "bookmark";

  // The compact data text for a label and an optional shortcut.
  static QString data(const QString& label, const std::optional<BookmarkShortcut>& shortcut);
  // The embed's insert object {"bookmark": data}.
  static Json blockEmbed(const QString& label, const std::optional<BookmarkShortcut>& shortcut);

  static std::optional<BookmarkShortcut> getShortcut(const QString& data);
  // The label, or an empty text when the data holds none.
  static QString getLabel(const QString& data);
  // "(" + the shortcut's key label, or the translated "placeholderNotAvailable", + ") " + the label.
  static QString formatTitle(const QString& data);
};
