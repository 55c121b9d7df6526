#pragma once
// Ordered JSON and the one pair of QString <-> UTF-8 conversions used by every format.
#include <QString>
#include <nlohmann/json.hpp>
#include <string>
#include "app_export.h"

using Json = nlohmann::ordered_json;

APP_EXPORT std::string toStd(const QString& text);
APP_EXPORT QString fromStd(const std::string& text);
// Compact UTF-8 JSON text; invalid UTF-8 in strings is replaced rather than thrown on.
APP_EXPORT QString dumpJson(const Json& value);
APP_EXPORT std::string dumpJsonStd(const Json& value);
// Parses JSON text; throws std::runtime_error with the parser's message on malformed input.
APP_EXPORT Json parseJson(const QString& text);
APP_EXPORT Json parseJson(const std::string& text);
// The same for text from outside: arrays and objects nested deeper than maxNesting are refused
// before any value is built, since copying or printing a value recurses once per level.
APP_EXPORT Json parseJsonWithin(const std::string& text, int maxNesting);
