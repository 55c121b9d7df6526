#pragma once
// Every voice-scroll setting: the active voice language and how the prompter follows speech.
#include <QString>
#include <optional>
#include <stdexcept>
#include "app_export.h"
#include "core/json_util.h"

// A stored or received record whose values are of the wrong kind.
class APP_EXPORT VoiceScrollDecodeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct APP_EXPORT VoiceScroll {
  std::optional<QString> modelId;  // none: voice scroll is off
  int accuracy = 80;
  int startScrollAfterTextRecognizedPercentage = 40;
  int scrollAnimationDurationMs = 500;
  quint32 unrecognizedLineBackgroundColor = 0xFF1A237E;  // ARGB
  double unrecognizedLineBackgroundOpacity = 0.5;
  bool useMicOnHost = false;
  int minimumTokenToMatch = 3;
  int recognizeBackwardCount = 2;
  int recognizeForwardCount = 6;
  bool recognizeNextLines = true;

  bool operator==(const VoiceScroll&) const = default;

  // The eleven keys in field order; modelId is written as null when absent.
  Json toJson() const;
  QString toJsonText() const { return dumpJson(toJson()); }
  // Missing or null keys take their defaults; a value of the wrong kind throws VoiceScrollDecodeError.
  static VoiceScroll fromJson(const Json& json);
  // Every value held to what the settings screen can set (the opacity's default where it is not a
  // number); for records that come from elsewhere.
  VoiceScroll clamped() const;
};
