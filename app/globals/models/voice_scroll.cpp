/*
 * Converts VoiceScroll settings to and from a JSON object and bounds their values. toJson writes
 * every field under its own key. fromJson starts from a default-constructed record and overwrites
 * only the keys that are present and non-null, using the helpers below to check each value's kind
 * and range; a mismatch throws VoiceScrollDecodeError. clamped is a separate step a caller applies
 * afterwards, because fromJson accepts any value of the right kind, such as an accuracy of 5.
 */
#include "globals/models/voice_scroll.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
// Every decode failure goes through here, so all messages share one shape, e.g. type error:
// "accuracy" must be an integer.
[[noreturn]] void typeError(const char* key, const char* expected) {
  throw VoiceScrollDecodeError(std::string("type error: \"") + key + "\" must be " + expected);
}

// A missing key and an explicit null are treated alike, so both leave the caller's default in
// place.
const Json* present(const Json& json, const char* key) {
  const auto it = json.find(key);
  if (it == json.end() || it->is_null()) return nullptr;
  return &*it;
}

// Leaves out untouched when the key is absent. Floats such as 3.0 are rejected even when whole,
// because is_number_integer is false for them.
void readInt(const Json& json, const char* key, int& out) {
  const Json* v = present(json, key);
  if (!v) return;
  if (!v->is_number_integer()) typeError(key, "an integer");
  // Non-negative integers may be held as unsigned. Comparing them as uint64 keeps large values
  // from wrapping, so 3000000000 is rejected rather than narrowed.
  if (v->is_number_unsigned()) {
    const auto u = v->get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) typeError(key, "a 32-bit integer");
    out = static_cast<int>(u);
    return;
  }
  // Signed values are checked against both bounds, e.g. -2147483649 is rejected.
  const auto i = v->get<std::int64_t>();
  if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max()) typeError(key, "a 32-bit integer");
  out = static_cast<int>(i);
}

void readBool(const Json& json, const char* key, bool& out) {
  const Json* v = present(json, key);
  if (!v) return;
  if (!v->is_boolean()) typeError(key, "a boolean");
  out = v->get<bool>();
}
}  // namespace

Json VoiceScroll::toJson() const {
  Json j = Json::object();
  // An absent model is written as an explicit null so the key is always there; fromJson reads null
  // back as absent, so a round trip keeps it empty.
  j["modelId"] = modelId ? Json(toStd(*modelId)) : Json(nullptr);
  j["accuracy"] = accuracy;
  j["startScrollAfterTextRecognizedPercentage"] = startScrollAfterTextRecognizedPercentage;
  j["scrollAnimationDurationMs"] = scrollAnimationDurationMs;
  // Written unsigned so a colour with its top bit set, like the default 0xFF1A237E, is stored as a
  // positive number.
  j["unrecognizedLineBackgroundColor"] = static_cast<std::uint64_t>(unrecognizedLineBackgroundColor);
  j["unrecognizedLineBackgroundOpacity"] = unrecognizedLineBackgroundOpacity;
  j["useMicOnHost"] = useMicOnHost;
  j["minimumTokenToMatch"] = minimumTokenToMatch;
  j["recognizeBackwardCount"] = recognizeBackwardCount;
  j["recognizeForwardCount"] = recognizeForwardCount;
  j["recognizeNextLines"] = recognizeNextLines;
  return j;
}

VoiceScroll VoiceScroll::fromJson(const Json& json) {
  // Arrays, strings and numbers are rejected before any key lookup.
  if (!json.is_object()) throw VoiceScrollDecodeError("type error: voice-scroll settings must be an object");
  VoiceScroll v;
  if (const Json* id = present(json, "modelId")) {
    if (!id->is_string()) typeError("modelId", "a text");
    v.modelId = fromStd(id->get<std::string>());
  }
  readInt(json, "accuracy", v.accuracy);
  readInt(json, "startScrollAfterTextRecognizedPercentage", v.startScrollAfterTextRecognizedPercentage);
  readInt(json, "scrollAnimationDurationMs", v.scrollAnimationDurationMs);
  if (const Json* color = present(json, "unrecognizedLineBackgroundColor")) {
    if (!color->is_number_integer()) typeError("unrecognizedLineBackgroundColor", "an integer");
    // Only the low 32 bits are the colour, whatever the sign or width the writer used.
    const std::uint64_t bits = color->is_number_unsigned() ? color->get<std::uint64_t>()
                                                           : static_cast<std::uint64_t>(color->get<std::int64_t>());
    // Example: a writer's -1 becomes 0xFFFFFFFFFFFFFFFF as uint64, and the mask leaves 0xFFFFFFFF.
    v.unrecognizedLineBackgroundColor = static_cast<quint32>(bits & 0xFFFFFFFFu);
  }
  if (const Json* opacity = present(json, "unrecognizedLineBackgroundOpacity")) {
    // Only float-typed numbers pass, so an integer literal such as 1 throws here even though it is
    // in range.
    if (!opacity->is_number_float()) typeError("unrecognizedLineBackgroundOpacity", "a real number");
    v.unrecognizedLineBackgroundOpacity = opacity->get<double>();
  }
  readBool(json, "useMicOnHost", v.useMicOnHost);
  readInt(json, "minimumTokenToMatch", v.minimumTokenToMatch);
  readInt(json, "recognizeBackwardCount", v.recognizeBackwardCount);
  readInt(json, "recognizeForwardCount", v.recognizeForwardCount);
  readBool(json, "recognizeNextLines", v.recognizeNextLines);
  return v;
}

// Works on a copy and bounds each numeric field; modelId, the colour and both booleans pass
// through unchanged. For example, accuracy 30 becomes 51 and a 5000 ms animation becomes 1000.
VoiceScroll VoiceScroll::clamped() const {
  VoiceScroll v = *this;
  v.accuracy = std::clamp(v.accuracy, 51, 100);
  v.startScrollAfterTextRecognizedPercentage = std::clamp(v.startScrollAfterTextRecognizedPercentage, 10, 100);
  v.scrollAnimationDurationMs = std::clamp(v.scrollAnimationDurationMs, 100, 1000);
  // std::clamp would pass NaN through unchanged, so any non-finite opacity, infinities included,
  // takes the default 0.5 instead.
  v.unrecognizedLineBackgroundOpacity = std::isfinite(v.unrecognizedLineBackgroundOpacity)
                                            ? std::clamp(v.unrecognizedLineBackgroundOpacity, 0.0, 1.0)
                                            : VoiceScroll().unrecognizedLineBackgroundOpacity;
  // No screen edits the matching's own values; they stay within what a window of lines can use.
  v.minimumTokenToMatch = std::clamp(v.minimumTokenToMatch, 1, 20);
  // The floor here is 0, while minimumTokenToMatch's floor is 1.
  v.recognizeBackwardCount = std::clamp(v.recognizeBackwardCount, 0, 20);
  v.recognizeForwardCount = std::clamp(v.recognizeForwardCount, 0, 20);
  return v;
}
