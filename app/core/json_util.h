#pragma once
// Ordered JSON and the one pair of QString <-> UTF-8 conversions used by every format.
#include <QString>
#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include "app_export.h"

using Json = nlohmann::ordered_json;

APP_EXPORT std::string toStd(const QString& text);
APP_EXPORT QString fromStd(const std::string& text);
// Compact UTF-8 JSON text; invalid UTF-8 in strings is replaced rather than thrown on.
APP_EXPORT QString dumpJson(const Json& value);
APP_EXPORT std::string dumpJsonStd(const Json& value);

// An ordered object keeps its keys const, so each time it grows it copies every member it holds,
// nested objects and all. An object that is filled member by member with large values (a level
// of properties that carries its parents) is made room for first.
inline Json objectWithRoom(std::size_t members) {
  Json object = Json::object();
  object.get_ref<Json::object_t&>().reserve(members);
  return object;
}

// What a parsed text may hold. Everything read comes from files and peers, so the defaults
// keep a hostile text from exhausting the stack (deep nesting) or the processor (an ordered
// object looks up every earlier key on insertion).
struct JsonLimits {
  int maxDepth = 64;
  std::size_t maxMembers = 10'000;  // per object
};

// Parses JSON text in time linear in its length; throws std::runtime_error with the parser's
// message on malformed input, and with a clear reason past the limits. A key given twice keeps
// its last value.
APP_EXPORT Json parseJson(const QString& text, JsonLimits limits = {});
APP_EXPORT Json parseJson(const std::string& text, JsonLimits limits = {});
