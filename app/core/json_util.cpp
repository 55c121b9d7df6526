#include "core/json_util.h"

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

std::string dumpJsonStd(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

QString dumpJson(const Json& value) { return fromStd(dumpJsonStd(value)); }

namespace {
// Builds the value as the parser reads it. Members go straight to the end of their object; a
// repeated key is found through an index that is made only for objects with more than a few
// members, so small objects cost nothing extra and large ones stay linear.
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
  struct Frame {
    Json* value = nullptr;
    std::string key;
    std::unique_ptr<std::unordered_map<std::string, std::size_t>> index;
  };
  static constexpr std::size_t indexFrom = 8;

  bool _open(Json container) {
    if (static_cast<int>(_frames.size()) >= _limits.maxDepth)
      throw std::runtime_error("nested more than " + std::to_string(_limits.maxDepth) + " levels deep");
    Json* placed = _insert(std::move(container));
    _frames.push_back(Frame{placed, {}, nullptr});
    return true;
  }

  bool _close() {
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
    auto& object = frame.value->get_ref<Json::object_t&>();
    if (const auto at = _find(frame, object)) {
      Json& existing = (object.begin() + static_cast<std::ptrdiff_t>(*at))->second;
      existing = std::move(value);
      return &existing;
    }
    if (object.size() >= _limits.maxMembers)
      throw std::runtime_error("an object with more than " + std::to_string(_limits.maxMembers) + " members");
    if (frame.index) frame.index->emplace(frame.key, object.size());
    // Appended without the map's own linear key search: _find above has ruled out a repeat.
    object.Container::emplace_back(std::move(frame.key), std::move(value));
    if (!frame.index && object.size() > indexFrom) {
      frame.index = std::make_unique<std::unordered_map<std::string, std::size_t>>();
      for (std::size_t i = 0; i < object.size(); ++i)
        frame.index->emplace((object.begin() + static_cast<std::ptrdiff_t>(i))->first, i);
    }
    return &object.back().second;
  }

  static std::optional<std::size_t> _find(const Frame& frame, const Json::object_t& object) {
    if (frame.index) {
      const auto it = frame.index->find(frame.key);
      if (it == frame.index->end()) return std::nullopt;
      return it->second;
    }
    for (std::size_t i = 0; i < object.size(); ++i)
      if ((object.begin() + static_cast<std::ptrdiff_t>(i))->first == frame.key) return i;
    return std::nullopt;
  }

  Json& _root;
  JsonLimits _limits;
  std::vector<Frame> _frames;
};
}  // namespace

Json parseJson(const std::string& text, JsonLimits limits) {
  Json result;
  LimitedBuilder builder(result, limits);
  try {
    Json::sax_parse(text, &builder);
  } catch (const Json::exception& e) {
    throw std::runtime_error(e.what());
  }
  return result;
}

Json parseJson(const QString& text, JsonLimits limits) { return parseJson(toStd(text), limits); }
