/*
 * Builds and checks bookmark shortcuts. fromJson accepts an object only after the key id and all
 * three flags pass their checks, and keyboard builds the same members. That is what lets the
 * accessors call get without checks. Labels come from KeyboardInputCommand.
 */
#include "globals/models/bookmark_shortcut.h"

#include "globals/models/input_commands.h"

BookmarkShortcut BookmarkShortcut::keyboard(qint64 logicalKeyId, bool control, bool shift, bool alt) {
  Json j = Json::object();
  j["type"] = "keyboardInput";
  j["logicalKeyId"] = logicalKeyId;
  j["control"] = control;
  j["shift"] = shift;
  j["alt"] = alt;
  return BookmarkShortcut(std::move(j));
}

std::optional<BookmarkShortcut> BookmarkShortcut::fromJson(const Json& json) {
  if (!json.is_object()) return std::nullopt;
  const auto id = json.find("logicalKeyId");
  if (id == json.end() || !id->is_number_integer()) return std::nullopt;
  // An unsigned value above INT64_MAX would not fit the qint64 that logicalKeyId returns, so it is
  // refused.
  if (id->is_number_unsigned() && id->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
  for (const char* flag : {"control", "shift", "alt"}) {
    const auto it = json.find(flag);
    if (it == json.end() || !it->is_boolean()) return std::nullopt;
  }
  // The whole object is kept, with "type" and any other members, and is not rebuilt from the four
  // fields.
  return BookmarkShortcut(json);
}

QString BookmarkShortcut::keyLabel() const {
  // The same labels as every other place that shows a key: the one logical key table.
  return KeyboardInputCommand(logicalKeyId(), control(), shift(), alt()).getKeyLabel();
}

// Only the key and flags are compared, so objects that differ in "type" or in other members can
// still be equal.
bool BookmarkShortcut::operator==(const BookmarkShortcut& other) const {
  return logicalKeyId() == other.logicalKeyId() && control() == other.control() && shift() == other.shift() &&
         alt() == other.alt();
}
