#pragma once
// A bookmark's jump shortcut, held as the keyboard command's own JSON object ("type" first) so that
// it passes through unchanged; the accessors read the key and the three modifier flags.
#include <QString>
#include <optional>
#include "app_export.h"
#include "core/json_util.h"

class APP_EXPORT BookmarkShortcut {
 public:
  static BookmarkShortcut keyboard(qint64 logicalKeyId, bool control = false, bool shift = false, bool alt = false);
  // None unless json is an object with an integer "logicalKeyId" and boolean "control", "shift", "alt".
  static std::optional<BookmarkShortcut> fromJson(const Json& json);
  const Json& toJson() const { return _json; }

  qint64 logicalKeyId() const { return _json["logicalKeyId"].get<qint64>(); }
  bool control() const { return _json["control"].get<bool>(); }
  bool shift() const { return _json["shift"].get<bool>(); }
  bool alt() const { return _json["alt"].get<bool>(); }

  // "Control", "Shift", "Alt" where held, joined by "-", then "-" and the key's label.
  QString keyLabel() const;

  bool operator==(const BookmarkShortcut& other) const;

 private:
  explicit BookmarkShortcut(Json json) : _json(std::move(json)) {}
  Json _json;
};
