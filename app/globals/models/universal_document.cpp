/*
 * Builds, edits and reads a document made of a "Document" properties level and its ordered
 * scripts. Scripts made by addScript get a new "Script" level whose parent is this document's
 * level. fromJson reads each script's stored level as it stands, so linkLevels can rejoin the
 * levels afterwards. Reading from text first tries the reader for the written shape; when that
 * gives nothing, it parses the whole text within the nesting and member bounds, and fromJson turns
 * each fault into std::invalid_argument.
 */
#include "globals/models/universal_document.h"

#include <QTextDocument>
#include <stdexcept>
#include "globals/models/properties.h"
#include "globals/models/universal_script.h"

namespace {
// Every refusal while reading goes through here, so callers see one exception type and one message
// prefix.
[[noreturn]] void refuse(const std::string& reason) { throw std::invalid_argument("Invalid document: " + reason); }

}  // namespace

// A stored index that points past the scripts would make every user index out of range.
std::optional<int> UniversalDocument::_clampedIndex(const Json& value, size_t scriptCount) {
  // With no scripts there is nothing to point at, so any stored index becomes none.
  if (scriptCount == 0) return std::nullopt;
  const int last = static_cast<int>(scriptCount) - 1;
  // An unsigned value is compared as unsigned before any narrowing cast, so a very large stored
  // number still clamps to the last index instead of wrapping.
  if (value.is_number_unsigned()) return value.get<std::uint64_t>() > static_cast<std::uint64_t>(last)
                                             ? last
                                             : static_cast<int>(value.get<std::uint64_t>());
  const std::int64_t i = value.get<std::int64_t>();
  // Example with 3 scripts: 5 gives 2, -1 gives 0, and 1 stays 1.
  return i < 0 ? 0 : i > last ? last : static_cast<int>(i);
}

UniversalDocument::UniversalDocument(std::shared_ptr<Properties> properties_) : properties(std::move(properties_)) {}

UniversalDocument::~UniversalDocument() = default;

std::unique_ptr<UniversalDocument> UniversalDocument::empty(std::shared_ptr<Properties> parent) {
  return std::make_unique<UniversalDocument>(std::make_shared<Properties>(QStringLiteral("Document"), std::move(parent)));
}

std::shared_ptr<UniversalScript> UniversalDocument::addScript(const std::optional<QString>& documentData,
                                                              const std::optional<QString>& name) {
  const QString scriptName = name && !name->isEmpty() ? *name : generateScriptName();
  auto script = std::make_shared<UniversalScript>(scriptName, std::make_shared<Properties>(QStringLiteral("Script"), properties),
                                                  nullptr, documentData);
  scripts.push_back(script);
  return script;
}

std::shared_ptr<UniversalScript> UniversalDocument::addScript(std::unique_ptr<QTextDocument> document, Json operations,
                                                              const std::optional<QString>& name) {
  const QString scriptName = name && !name->isEmpty() ? *name : generateScriptName();
  auto script = std::make_shared<UniversalScript>(scriptName, std::make_shared<Properties>(QStringLiteral("Script"), properties),
                                                  std::move(document), std::move(operations));
  scripts.push_back(script);
  return script;
}

QString UniversalDocument::generateScriptName() const {
  int count = 0;
  for (const auto& s : scripts)
    if (s->name.startsWith(QLatin1String("MyScript"), Qt::CaseSensitive)) ++count;
  return QStringLiteral("MyScript") + QString::number(count + 1);
}

void UniversalDocument::removeScript(int index) {
  if (index < 0 || index >= static_cast<int>(scripts.size())) throw std::out_of_range("No script at this index");
  // The script is closed before it is erased because other holders of the shared pointer may keep
  // it; close() stops its change notifications and drops its undo history.
  scripts[static_cast<size_t>(index)]->close();
  scripts.erase(scripts.begin() + index);
}

void UniversalDocument::close() {
  for (const auto& s : scripts) s->close();
}

void UniversalDocument::linkLevels(std::shared_ptr<Properties> parent) {
  // A null parent leaves the document's current parent in place, but the scripts are still
  // relinked.
  if (parent && properties) properties->parent = std::move(parent);
  for (const auto& script : scripts)
    if (script->properties) script->properties->parent = properties;
}

Json UniversalDocument::toJson() const {
  Json j = objectWithRoom(3);
  j["properties"] = properties->toJson();
  Json list = Json::array();
  list.get_ref<Json::array_t&>().reserve(scripts.size());
  for (const auto& s : scripts) list.push_back(s->toJson());
  j["scripts"] = std::move(list);
  // null marks no active script, which fromJson reads back as none.
  j["activeScriptIndex"] = activeScriptIndex ? Json(*activeScriptIndex) : Json(nullptr);
  return j;
}


std::unique_ptr<UniversalDocument> UniversalDocument::fromJson(const Json& json) {
  if (!json.is_object()) refuse("not a JSON object");
  const auto props = json.find("properties");
  if (props == json.end() || !props->is_object()) refuse("\"properties\" must be an object");
  const auto list = json.find("scripts");
  if (list == json.end() || !list->is_array()) refuse("\"scripts\" must be an array");
  const auto active = json.find("activeScriptIndex");
  // A missing key and an explicit null both mean no active script.
  const bool hasIndex = active != json.end() && !active->is_null();
  if (hasIndex && !active->is_number_integer()) refuse("\"activeScriptIndex\" must be an integer or null");

  std::shared_ptr<Properties> level;
  try {
    level = Properties::fromJson(*props);
  } catch (const std::exception& e) {
    // Errors from the level reader are rethrown with the document prefix.
    refuse(e.what());
  }
  auto doc = std::make_unique<UniversalDocument>(std::move(level));
  for (size_t i = 0; i < list->size(); ++i) {
    try {
      doc->scripts.push_back(UniversalScript::read((*list)[i]));
    } catch (const std::exception& e) {
      // Script numbers in messages count from 1, so a fault in the third element reads "script 3:
      // ...".
      refuse("script " + std::to_string(i + 1) + ": " + e.what());
    }
  }
  // The clamp runs after all scripts are read because it needs their count.
  if (hasIndex) doc->activeScriptIndex = _clampedIndex(*active, doc->scripts.size());
  return doc;
}

Json UniversalDocument::parseText(const std::string& utf8) {
  try {
    // Any parser failure, including exceeding maxNesting or maxMembers, becomes invalid_argument
    // with the prefix.
    return parseJson(utf8, JsonLimits{maxNesting, maxMembers});
  } catch (const std::exception& e) {
    refuse(e.what());
  }
}

std::unique_ptr<UniversalDocument> UniversalDocument::fromText(const QByteArray& utf8, ScriptParents parents) {
  // The reader for the written shape returns null on any mismatch or fault, and then the full
  // reading below reports the exact fault.
  if (auto doc = _fromWrittenText(std::string_view(utf8.constData(), size_t(utf8.size())), parents)) return doc;
  return fromJson(parseText(utf8.toStdString()));
}

std::unique_ptr<UniversalDocument> UniversalDocument::fromText(const QString& text, ScriptParents parents) {
  // A QString is encoded as UTF-8 and read as bytes.
  return fromText(text.toUtf8(), parents);
}
