// The document's JSON text both ways, without the whole document as one JSON value. Every script over
// the document's own level carries that level's text again (with the settings under it), which is
// most of a large file: the writer makes that text once and copies it, and the reader compares each
// script's copy with the document's and reads only what differs. A text in any other shape than the
// one written here is read by the full parser, which gives every error its usual message.
#include <QTextDocument>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include "core/utils/large_buffer.h"
#include "globals/models/properties.h"
#include "globals/models/rich_text_codec.h"
#include "globals/models/universal_document.h"
#include "globals/models/universal_script.h"

namespace {
// The texts of levels that are parents, each made once per writing.
class LevelTexts {
 public:
  std::string_view parentOf(const Properties& level) {
    if (!level.parent) return "null";
    const Properties* parent = level.parent.get();
    const auto known = _texts.find(parent);
    if (known != _texts.end()) return known->second;
    std::string text = parent->toText(parentOf(*parent));
    return _texts.emplace(parent, std::move(text)).first->second;  // nodes stay put as the map grows
  }

 private:
  std::unordered_map<const Properties*, std::string> _texts;
};

void append(QByteArray& out, std::string_view text) { out.append(text.data(), qsizetype(text.size())); }

// A cursor over the text that answers false (and the reading falls back) at anything unexpected.
class Scanner {
 public:
  explicit Scanner(std::string_view text) : _text(text) {}

  bool atEnd() const { return _at == _text.size(); }
  bool take(std::string_view literal) {
    if (_text.compare(_at, literal.size(), literal) != 0) return false;
    _at += literal.size();
    return true;
  }
  bool peek(char c) const { return _at < _text.size() && _text[_at] == c; }
  // A null that ends where a member does; nothing is taken otherwise.
  bool takeNull() {
    if (_text.compare(_at, 4, "null") != 0 || _at + 4 >= _text.size() || (_text[_at + 4] != ',' && _text[_at + 4] != '}'))
      return false;
    _at += 4;
    return true;
  }

  // The extent of the value that starts here, by its quotes and brackets only: whether it is JSON
  // at all is for the parser of that extent to say. A value that parses whole has exactly this
  // extent in the whole text too.
  std::optional<std::string_view> value() {
    const size_t start = _at;
    const size_t n = _text.size();
    if (start >= n) return std::nullopt;
    const char first = _text[start];
    if (first == '"') {
      if (!_skipString()) return std::nullopt;
    } else if (first == '{' || first == '[') {
      int depth = 0;
      while (_at < n) {
        const char c = _text[_at];
        if (c == '"') {
          if (!_skipString()) return std::nullopt;
          continue;
        }
        ++_at;
        if (c == '{' || c == '[') ++depth;
        else if ((c == '}' || c == ']') && --depth == 0) break;
      }
      if (depth != 0) return std::nullopt;
    } else {
      while (_at < n && !std::strchr(",}] \t\r\n", _text[_at])) ++_at;
      if (_at == start) return std::nullopt;
    }
    return _text.substr(start, _at - start);
  }

  // A text without escapes, control characters or bytes beyond ASCII, which is its own content.
  std::optional<std::string_view> plainString() {
    if (!peek('"')) return std::nullopt;
    size_t end = _at + 1;
    while (end < _text.size()) {
      const unsigned char c = static_cast<unsigned char>(_text[end]);
      if (c == '"') break;
      if (c < 0x20 || c >= 0x80 || c == '\\') return std::nullopt;
      ++end;
    }
    if (end >= _text.size()) return std::nullopt;
    const std::string_view content = _text.substr(_at + 1, end - _at - 1);
    _at = end + 1;
    return content;
  }

 private:
  bool _skipString() {
    const size_t n = _text.size();
    ++_at;
    while (_at < n) {
      const char c = _text[_at];
      if (c == '"') {
        ++_at;
        return true;
      }
      _at += c == '\\' ? 2 : 1;
    }
    return false;
  }

  std::string_view _text;
  size_t _at = 0;
};

// Where a value sits in the document's text: the containers around it, which count against the
// nesting bound of the whole.
Json parseAt(std::string_view extent, int containers) {
  return parseJson(std::string(extent),
                   JsonLimits{UniversalDocument::maxNesting - containers, UniversalDocument::maxMembers});
}

QString textValue(Scanner& in, int containers) {
  if (const auto plain = in.plainString()) return QString::fromLatin1(plain->data(), qsizetype(plain->size()));
  const auto extent = in.value();
  if (!extent) throw std::invalid_argument("no value");
  const Json value = parseAt(*extent, containers);
  if (!value.is_string()) throw std::invalid_argument("not a text");
  return fromStd(value.get_ref<const std::string&>());
}

int chainLength(const Properties* level) {
  int n = 0;
  for (; level; level = level->parent.get()) ++n;
  return n;
}
}  // namespace

QByteArray UniversalDocument::toText() const {
  LevelTexts levels;
  const std::string own = properties ? properties->toText(levels.parentOf(*properties)) : "null";
  // Most of what follows is that level once more under each script.
  QByteArray out = LargeBuffer::withCapacity(qsizetype((own.size() + 1024) * (scripts.size() + 1)));
  append(out, R"({"properties":)");
  append(out, own);
  append(out, R"(,"scripts":[)");
  for (size_t i = 0; i < scripts.size(); ++i) {
    const UniversalScript& script = *scripts[i];
    append(out, i == 0 ? R"({"name":)" : R"(,{"name":)");
    append(out, dumpJsonStd(Json(toStd(script.name))));
    append(out, R"(,"properties":)");
    append(out, script.properties ? script.properties->toText(levels.parentOf(*script.properties)) : "null");
    append(out, R"(,"document":)");
    append(out, dumpJsonStd(script.operations()));
    append(out, "}");
  }
  append(out, R"(],"activeScriptIndex":)");
  append(out, activeScriptIndex ? std::to_string(*activeScriptIndex) : "null");
  append(out, "}");
  return out;
}

std::unique_ptr<UniversalDocument> UniversalDocument::_fromWrittenText(std::string_view text, ScriptParents parents) {
  // Containers around a script's properties: the document, its list of scripts and the script.
  constexpr int aroundScriptProperties = 3;
  try {
    Scanner in(text);
    if (!in.take(R"({"properties":)") || !in.peek('{')) return nullptr;
    const auto levelText = in.value();
    if (!levelText) return nullptr;
    // Parsed as deep as its copies under the scripts sit, so that none of them would be refused.
    const Json levelJson = parseAt(*levelText, aroundScriptProperties + 1);
    auto doc = std::make_unique<UniversalDocument>(Properties::fromJson(levelJson));
    // A copy is read one level further down the chain of parents than the document's own level.
    if (chainLength(doc->properties.get()) >= Properties::maxLevels) return nullptr;
    if (!in.take(R"(,"scripts":[)")) return nullptr;
    const QStringList& names = Properties::storedNames();
    std::vector<std::string> keys;
    keys.reserve(size_t(names.size()));
    for (const QString& name : names) keys.push_back(",\"" + name.toStdString() + "\":");
    while (!in.peek(']')) {
      if (!doc->scripts.empty() && !in.take(",")) return nullptr;
      if (!in.take(R"({"name":)")) return nullptr;
      const QString name = textValue(in, 3);
      if (!in.take(R"(,"properties":)")) return nullptr;
      // A level over a copy of the document's level that matches it byte for byte, its values in
      // the written order, is read over the document's level itself.
      const Scanner before = in;
      std::shared_ptr<Properties> level = [&]() -> std::shared_ptr<Properties> {
        if (!in.take(R"({"levelName":)")) return nullptr;
        Json own = objectWithRoom(4);
        own["levelName"] = toStd(textValue(in, aroundScriptProperties + 1));
        if (!in.take(R"(,"parent":)") || !in.take(*levelText)) return nullptr;
        for (const std::string& key : keys) {
          if (!in.take(key)) return nullptr;
          if (in.takeNull()) continue;
          const auto extent = in.value();
          if (!extent) return nullptr;
          own[key.substr(2, key.size() - 4)] = parseAt(*extent, aroundScriptProperties + 1);
        }
        if (!in.take("}")) return nullptr;
        return Properties::fromJsonOver(own, parents == ScriptParents::document ? doc->properties : doc->properties->clone());
      }();
      if (!level) {
        // Any other level (a copy that differs, another order, no parent) is read as it stands.
        in = before;
        const auto extent = in.value();
        if (!extent) return nullptr;
        const Json json = parseAt(*extent, aroundScriptProperties);
        if (!json.is_object()) return nullptr;
        level = Properties::fromJson(json);
      }
      if (!in.take(R"(,"document":)")) return nullptr;
      const auto operations = in.value();
      if (!operations || !in.take("}")) return nullptr;
      auto script = std::make_shared<UniversalScript>(name, std::move(level));
      script->_operations = RichTextCodec::normalized(parseAt(*operations, aroundScriptProperties));
      doc->scripts.push_back(std::move(script));
    }
    if (!in.take(R"(],"activeScriptIndex":)")) return nullptr;
    const auto index = in.value();
    if (!index || !in.take("}") || !in.atEnd()) return nullptr;
    if (*index != "null") {
      const Json value = parseAt(*index, 1);
      if (!value.is_number_integer()) return nullptr;
      doc->activeScriptIndex = _clampedIndex(value, doc->scripts.size());
    }
    return doc;
  } catch (const std::exception&) {
    return nullptr;  // the full reading says what is wrong
  }
}
