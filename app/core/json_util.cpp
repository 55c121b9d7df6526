#include "core/json_util.h"

#include <cstring>
#include <memory>
#include <stdexcept>
#include <unordered_map>
#include <vector>

std::string toStd(const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  return std::string(utf8.constData(), static_cast<size_t>(utf8.size()));
}

QString fromStd(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Long plain strings (a file's Base64, a long text without escapes) are where the JSON library
// spends its time, one character at a time. Above this size such a string is set aside, a short
// marker stands in its place while the rest is written or read, and the string is put back as it
// is: the text and the values are the same as without the detour.
namespace {
constexpr size_t longString = 1024;
// "\u0001" in JSON text; as a value, a control character no peer or file sends in the clear.
constexpr char markerEscape[] = "\\u0001";
constexpr char markerHead = '\x01';

// Printable ASCII without a quote or a backslash; branch-free per block so that it vectorises.
bool isPlain(const char* p, size_t n) {
  constexpr size_t block = 64;
  size_t i = 0;
  for (; i + block <= n; i += block) {
    unsigned bad = 0;
    for (size_t k = 0; k < block; ++k) {
      const unsigned char c = static_cast<unsigned char>(p[i + k]);
      bad |= unsigned(c < 0x20) | unsigned(c > 0x7E) | unsigned(c == '"') | unsigned(c == '\\');
    }
    if (bad) return false;
  }
  unsigned bad = 0;
  for (; i < n; ++i) {
    const unsigned char c = static_cast<unsigned char>(p[i]);
    bad |= unsigned(c < 0x20) | unsigned(c > 0x7E) | unsigned(c == '"') | unsigned(c == '\\');
  }
  return bad == 0;
}

bool hasLongPlainString(const Json& value) {
  if (value.is_string()) {
    const std::string& text = value.get_ref<const std::string&>();
    return text.size() >= longString && isPlain(text.data(), text.size());
  }
  if (value.is_structured())
    for (const Json& item : value)
      if (hasLongPlainString(item)) return true;
  return false;
}

std::string markerFor(size_t index) { return std::string(1, markerHead) + std::to_string(index); }

// A copy of value with every long plain string replaced by its marker; the strings go to aside.
Json withMarkers(const Json& value, std::vector<const std::string*>& aside) {
  if (value.is_string()) {
    const std::string& text = value.get_ref<const std::string&>();
    if (text.size() < longString || !isPlain(text.data(), text.size())) return value;
    aside.push_back(&text);
    return markerFor(aside.size() - 1);
  }
  if (value.is_object()) {
    Json out = objectWithRoom(value.size());
    for (auto it = value.begin(); it != value.end(); ++it) out[it.key()] = withMarkers(it.value(), aside);
    return out;
  }
  if (value.is_array()) {
    Json out = Json::array();
    for (const Json& item : value) out.push_back(withMarkers(item, aside));
    return out;
  }
  return value;
}

bool restoreMarkers(Json& value, std::vector<std::string>& aside) {
  if (value.is_string()) {
    const std::string& text = value.get_ref<const std::string&>();
    if (text.empty() || text[0] != markerHead) return true;
    size_t index = 0;
    for (size_t i = 1; i < text.size(); ++i) {
      if (text[i] < '0' || text[i] > '9') return false;
      index = index * 10 + size_t(text[i] - '0');
    }
    if (text.size() < 2 || index >= aside.size()) return false;
    value = std::move(aside[index]);
    return true;
  }
  if (value.is_structured())
    for (Json& item : value)
      if (!restoreMarkers(item, aside)) return false;
  return true;
}

std::string dumpPlain(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }
}  // namespace

std::string dumpJsonStd(const Json& value) {
  // Most values hold no long plain string: they are written as they stand, without a copy.
  if (!hasLongPlainString(value)) return dumpPlain(value);
  std::vector<const std::string*> aside;
  const Json marked = withMarkers(value, aside);
  if (aside.empty()) return dumpPlain(value);
  const std::string small = dumpPlain(marked);
  // Each marker is written as "\u0001" and its digits; a text that holds the escape elsewhere
  // goes the plain way.
  size_t count = 0;
  for (size_t at = small.find(markerEscape); at != std::string::npos; at = small.find(markerEscape, at + 1)) ++count;
  if (count != aside.size()) return dumpPlain(value);
  size_t total = small.size();
  for (const std::string* s : aside) total += s->size();
  std::string out;
  out.reserve(total);
  size_t from = 0;
  for (size_t at = small.find(markerEscape); at != std::string::npos; at = small.find(markerEscape, from)) {
    out.append(small, from, at - from);
    size_t end = at + sizeof(markerEscape) - 1;
    size_t index = 0;
    while (end < small.size() && small[end] >= '0' && small[end] <= '9') index = index * 10 + size_t(small[end++] - '0');
    out.append(*aside[index]);
    from = end;
  }
  out.append(small, from, std::string::npos);
  return out;
}

QString dumpJson(const Json& value) { return fromStd(dumpJsonStd(value)); }

namespace {
// Builds the value as the parser reads it. An object's members gather in a list of their own and
// move into the object once it is complete, sized to fit: the object's own storage keeps its keys
// const, so growing it would copy every member read so far, nested objects and all. A repeated
// key is found through an index that is made only for objects with more than a few members, so
// small objects cost nothing extra and large ones stay linear.
class LimitedBuilder {
 public:
  LimitedBuilder(Json& root, JsonLimits limits) : _root(root), _limits(limits) {}

  bool null() { return _place(Json(nullptr)); }
  bool boolean(bool value) { return _place(Json(value)); }
  bool number_integer(Json::number_integer_t value) { return _place(Json(value)); }
  bool number_unsigned(Json::number_unsigned_t value) { return _place(Json(value)); }
  bool number_float(Json::number_float_t value, const Json::string_t&) { return _place(Json(value)); }
  bool string(Json::string_t& value) { return _place(Json(std::move(value))); }
  bool binary(Json::binary_t& value) { return _place(Json::binary(std::move(value))); }

  bool start_object(std::size_t) { return _open(Json::object()); }
  bool start_array(std::size_t) { return _open(Json::array()); }
  bool key(Json::string_t& name) {
    _frames.back().key = std::move(name);
    return true;
  }
  bool end_object() { return _close(); }
  bool end_array() { return _close(); }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) {
    throw std::runtime_error(error.what());
  }

 private:
  using Member = std::pair<std::string, Json>;
  struct Frame {
    Json* value = nullptr;
    std::string key;
    std::vector<Member> members;
    std::unique_ptr<std::unordered_map<std::string, std::size_t>> index;
  };
  static constexpr std::size_t indexFrom = 8;

  bool _open(Json container) {
    if (static_cast<int>(_frames.size()) >= _limits.maxDepth)
      throw std::runtime_error("nested more than " + std::to_string(_limits.maxDepth) + " levels deep");
    Json* placed = _insert(std::move(container));
    _frames.push_back(Frame{placed, {}, {}, nullptr});
    return true;
  }

  bool _close() {
    Frame& frame = _frames.back();
    if (frame.value->is_object()) {
      auto& object = frame.value->get_ref<Json::object_t&>();
      object.reserve(frame.members.size());
      for (Member& member : frame.members) object.Container::emplace_back(std::move(member.first), std::move(member.second));
    }
    _frames.pop_back();
    return true;
  }

  bool _place(Json value) {
    _insert(std::move(value));
    return true;
  }

  Json* _insert(Json value) {
    if (_frames.empty()) {
      _root = std::move(value);
      return &_root;
    }
    Frame& frame = _frames.back();
    if (frame.value->is_array()) {
      auto& array = frame.value->get_ref<Json::array_t&>();
      array.push_back(std::move(value));
      return &array.back();
    }
    auto& members = frame.members;
    if (const auto at = _find(frame)) {
      Json& existing = members[*at].second;
      existing = std::move(value);
      return &existing;
    }
    if (members.size() >= _limits.maxMembers)
      throw std::runtime_error("an object with more than " + std::to_string(_limits.maxMembers) + " members");
    if (frame.index) frame.index->emplace(frame.key, members.size());
    members.emplace_back(std::move(frame.key), std::move(value));
    if (!frame.index && members.size() > indexFrom) {
      frame.index = std::make_unique<std::unordered_map<std::string, std::size_t>>();
      for (std::size_t i = 0; i < members.size(); ++i) frame.index->emplace(members[i].first, i);
    }
    return &members.back().second;
  }

  static std::optional<std::size_t> _find(const Frame& frame) {
    if (frame.index) {
      const auto it = frame.index->find(frame.key);
      if (it == frame.index->end()) return std::nullopt;
      return it->second;
    }
    for (std::size_t i = 0; i < frame.members.size(); ++i)
      if (frame.members[i].first == frame.key) return i;
    return std::nullopt;
  }

  Json& _root;
  JsonLimits _limits;
  std::vector<Frame> _frames;
};
}  // namespace

namespace {
Json parseLimited(const std::string& text, JsonLimits limits) {
  Json result;
  LimitedBuilder builder(result, limits);
  try {
    Json::sax_parse(text, &builder);
  } catch (const Json::exception& e) {
    throw std::runtime_error(e.what());
  }
  return result;
}
}  // namespace

Json parseJson(const std::string& text, JsonLimits limits) {
  if (text.size() < longString || text.find(markerEscape) != std::string::npos) return parseLimited(text, limits);
  // Lift the long plain strings out; everything else is read by the library as it stands.
  std::vector<std::string> aside;
  std::string small;
  small.reserve(4096);
  const char* p = text.data();
  const size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    if (p[i] != '"') {
      small.push_back(p[i++]);
      continue;
    }
    // A string from its opening quote: its end is the first quote not escaped.
    size_t end = i + 1;
    bool escaped = false;
    while (true) {
      const void* q = std::memchr(p + end, '"', n - end);
      if (!q) return parseLimited(text, limits);  // unterminated: the library reports it
      const size_t quote = size_t(static_cast<const char*>(q) - p);
      if (std::memchr(p + end, '\\', quote - end)) {
        // Escapes: walk them to find the real end (rare in long strings, which are kept as they are).
        escaped = true;
        size_t k = end;
        while (k < n && p[k] != '"') k += p[k] == '\\' ? 2 : 1;
        if (k >= n) return parseLimited(text, limits);
        end = k;
        break;
      }
      end = quote;
      break;
    }
    const size_t length = end - i - 1;
    size_t next = end + 1;
    while (next < n && (p[next] == ' ' || p[next] == '\t' || p[next] == '\n' || p[next] == '\r')) ++next;
    const bool isKey = next < n && p[next] == ':';
    if (!escaped && !isKey && length >= longString && isPlain(p + i + 1, length)) {
      small += '"';
      small += "\\u0001";
      small += std::to_string(aside.size());
      small += '"';
      aside.emplace_back(p + i + 1, length);
    } else {
      small.append(p + i, end - i + 1);
    }
    i = end + 1;
  }
  if (aside.empty()) return parseLimited(text, limits);
  Json value;
  try {
    value = parseLimited(small, limits);
  } catch (const std::exception&) {
    return parseLimited(text, limits);  // the error as the whole text gives it
  }
  if (!restoreMarkers(value, aside)) return parseLimited(text, limits);
  return value;
}

Json parseJson(const QString& text, JsonLimits limits) { return parseJson(toStd(text), limits); }
