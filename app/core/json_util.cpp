#include "core/json_util.h"

#include <stdexcept>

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

Json parseJson(const std::string& text) {
  try {
    return Json::parse(text);
  } catch (const Json::exception& e) {
    throw std::runtime_error(e.what());
  }
}

Json parseJson(const QString& text) { return parseJson(toStd(text)); }

namespace {
// One pass over the text: brackets inside strings do not count, escapes never end a string.
void checkNesting(const std::string& text, int maxNesting) {
  int depth = 0;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') ++i;
      else if (c == '"') inString = false;
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > maxNesting)
        throw std::runtime_error("JSON nested more than " + std::to_string(maxNesting) + " levels deep");
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
}
}  // namespace

Json parseJsonWithin(const std::string& text, int maxNesting) {
  checkNesting(text, maxNesting);
  return parseJson(text);
}
