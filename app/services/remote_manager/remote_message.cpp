/*
 * Builds and reads the frames the two devices exchange, and measures text as it will travel so
 * that a sender can tell before sending whether a frame fits the peer's limit. The readers refuse
 * malformed input: fromJson throws std::invalid_argument, and decodeTickValues answers none.
 * summary names a frame for the log without parsing it whole. commandFrameBytes adds the escaped
 * size of the data to a fixed envelope size, and fitsPeer compares such a total with
 * RemoteLimits::maxFrameBytes.
 */
#include "services/remote_manager/remote_message.h"

#include <QRegularExpression>
#include <cmath>
#include <stdexcept>
#include "services/remote_manager/remote_types.h"

// Written piecewise (the same text as the object {"action", "payload"}) so that a payload that
// carries a whole file is not copied first.
QString RemoteMessage::toJson() const {
  // A payload that is not an object is written as {}, so every frame written here reads back
  // through fromJson.
  const std::string text = "{\"action\":" + dumpJsonStd(Json(toStd(action))) + ",\"payload\":" +
                           dumpJsonStd(payload.is_object() ? payload : Json::object()) + "}";
  return fromStd(text);
}

RemoteMessage RemoteMessage::fromJson(const QString& text) {
  Json j;
  try {
    // The parser's own exception is rethrown as std::invalid_argument with its message, so callers
    // catch a single kind of failure.
    j = parseJson(text);
  } catch (const std::exception& e) {
    throw std::invalid_argument(std::string("not JSON: ") + e.what());
  }
  if (!j.is_object()) throw std::invalid_argument("not an object");
  if (!j.contains("action") || !j["action"].is_string()) throw std::invalid_argument("\"action\" is not a text");
  if (!j.contains("payload") || !j["payload"].is_object()) throw std::invalid_argument("\"payload\" is not an object");
  // The payload is moved out of the local document, so a file-sized payload is not copied.
  return {fromStd(j["action"].get<std::string>()), std::move(j["payload"])};
}

namespace RemoteFrames {

bool isTickValues(const QString& frame) { return frame.startsWith(QLatin1String(tickValuesPrefix)); }

QString encodeTickValues(const RemoteTickValues& v) {
  Json j = Json::object();
  j["isPaused"] = v.isPaused;
  j["speedIndex"] = v.speedIndex;
  j["isMoveDownward"] = v.isMoveDownward;
  j["pos"] = v.pos;  // a double: written 0.0, never 0
  return QLatin1String(tickValuesPrefix) + dumpJson(j);
}

std::optional<RemoteTickValues> decodeTickValues(const QString& frame) {
  // The prefix holds the frame's only allowed '|'. A '|' anywhere in the JSON, even inside a
  // string, refuses the frame.
  if (!isTickValues(frame) || frame.count(QLatin1Char('|')) != 1) return std::nullopt;
  Json j;
  try {
    j = parseJson(frame.mid(frame.indexOf(QLatin1Char('|')) + 1));
  } catch (const std::exception&) {
    return std::nullopt;
  }
  if (!j.is_object()) return std::nullopt;
  auto has = [&j](const char* key, auto test) { return j.contains(key) && test(j[key]); };
  // pos must be a real number: a frame carrying "pos":0 is refused, which is why the encoder
  // writes 0.0.
  if (!has("isPaused", [](const Json& v) { return v.is_boolean(); }) ||
      !has("speedIndex", [](const Json& v) { return v.is_number_integer(); }) ||
      !has("isMoveDownward", [](const Json& v) { return v.is_boolean(); }) ||
      !has("pos", [](const Json& v) { return v.is_number_float(); }))
    return std::nullopt;
  // The speed is read as 64 bits before the range check, so 4294967297 is refused instead of being
  // narrowed into range by the int cast.
  const auto speed = j["speedIndex"].get<std::int64_t>();
  const double pos = j["pos"].get<double>();
  if (speed < 0 || speed > maxSpeedIndex || !std::isfinite(pos)) return std::nullopt;
  return RemoteTickValues{j["isPaused"].get<bool>(), int(speed), j["isMoveDownward"].get<bool>(), pos};
}

QString summary(const QString& frame) {
  if (frame == QLatin1String(closeRequestDispose) || frame == QLatin1String(closeRequestServerNotActive)) return frame;
  // The envelope's first key, read off its head without parsing the rest.
  static const QRegularExpression head(QStringLiteral(R"re(^\s*\{\s*"action"\s*:\s*"([A-Za-z_]{1,64})")re"));
  // Only the first 128 characters are searched, so a huge frame costs no more to summarise than a
  // short one. A 5000-character prompter command logs as "Action_PrompterCommand (5000
  // characters)".
  const QRegularExpressionMatch match = head.match(frame.left(128));
  const QString what = match.hasMatch() ? match.captured(1) : QStringLiteral("a frame");
  return what + QStringLiteral(" (%1 characters)").arg(frame.size());
}

// UTF-16 units map to UTF-8 bytes: below 0x80 one, below 0x800 two, a well-formed surrogate pair
// four, and anything else three (a lone surrogate included). For "é€😀": 2+3+4 = 9.
qint64 utf8Bytes(const QString& text) {
  qint64 bytes = 0;
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t c = text.at(i).unicode();
    if (c < 0x80) bytes += 1;
    else if (c < 0x800) bytes += 2;
    else if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
      bytes += 4;
      ++i;
    } else bytes += 3;
  }
  return bytes;
}

namespace {
// What a character adds when the JSON writer escapes it inside a string.
qint64 escapeExtra(char16_t c) {
  if (c == '"' || c == '\\') return 1;
  if (c >= 0x20) return 0;
  return (c == '\n' || c == '\r' || c == '\t' || c == '\b' || c == '\f') ? 1 : 5;
}
}  // namespace

qint64 jsonStringBytes(const QString& text) {
  qint64 extra = 0;
  for (const QChar c : text) extra += escapeExtra(c.unicode());
  return utf8Bytes(text) + extra;
}

qint64 jsonStringBytes(const std::string& utf8) {
  qint64 extra = 0;
  // Bytes of 0x80 and above fall in the "no escape" case, since every escape is for an ASCII
  // character.
  for (const char c : utf8) extra += escapeExtra(char16_t(static_cast<unsigned char>(c)));
  return qint64(utf8.size()) + extra;
}

qint64 commandFrameBytes(const QString& data) {
  // Measured once, with empty data. Only the data string varies, so data a"b gives envelope + 3 +
  // 1.
  static const qint64 envelope = utf8Bytes(RemoteMessage{QString::fromLatin1(RemoteActions::prompterCommand),
                                                          Json{{"command", RemoteActions::prompterCommand}, {"data", ""}}}
                                               .toJson());
  return envelope + jsonStringBytes(data);
}

// The limit is inclusive: 16777216 bytes fit, 16777217 do not.
bool fitsPeer(qint64 frameBytes) { return frameBytes <= qint64(RemoteLimits::maxFrameBytes); }

}  // namespace RemoteFrames
