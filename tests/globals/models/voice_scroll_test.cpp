/*
 * Checks the voice-scroll record against its JSON form and against the ranges of the settings
 * screen. The defaults write to one exact text, and an empty object or an object of all nulls
 * reads back as the defaults. Values the screen can set survive a write and a read, and the colour
 * keeps only its low 32 bits. Values of the wrong JSON kind throw VoiceScrollDecodeError.
 * clamped() pulls every number into the screen's ranges, and the defaults pass through it
 * unchanged.
 */
#include "globals/models/voice_scroll.h"

#include <gtest/gtest.h>
#include <array>
#include <cmath>
#include <limits>

namespace {
// The exact bytes the defaults must write, key order included; the null test also takes its list
// of keys from here.
const char* defaultsJson =
    R"({"modelId":null,"accuracy":80,"startScrollAfterTextRecognizedPercentage":40,"scrollAnimationDurationMs":500,)"
    R"("unrecognizedLineBackgroundColor":4279903102,"unrecognizedLineBackgroundOpacity":0.5,"useMicOnHost":false,)"
    R"("minimumTokenToMatch":3,"recognizeBackwardCount":2,"recognizeForwardCount":6,"recognizeNextLines":true})";
}

TEST(VoiceScroll, DefaultsEncodeExactlyAndEmptyObjectDecodesToDefaults) {
  EXPECT_EQ(VoiceScroll().toJsonText().toStdString(), defaultsJson);
  EXPECT_EQ(VoiceScroll::fromJson(Json::object()), VoiceScroll());
  EXPECT_FALSE(VoiceScroll::fromJson(Json::object()).modelId.has_value());
  Json nulls = Json::parse(defaultsJson);
  // Every key present but null must read the same as every key absent.
  for (auto& [key, value] : nulls.items()) value = nullptr;
  EXPECT_EQ(VoiceScroll::fromJson(nulls), VoiceScroll());
}

TEST(VoiceScroll, RoundTripOfScreenValues) {
  // Twelve combinations of opacity, accuracy and microphone use, each written as text and parsed
  // back.
  for (double opacity : {0.0, 0.25, 1.0})
    for (int accuracy : {51, 100})
      for (bool mic : {false, true}) {
        VoiceScroll v;
        v.modelId = QStringLiteral("SRSModel-en-0.15");
        v.accuracy = accuracy;
        v.startScrollAfterTextRecognizedPercentage = 70;
        v.scrollAnimationDurationMs = 1200;
        v.unrecognizedLineBackgroundColor = 0x80FF0000;
        v.unrecognizedLineBackgroundOpacity = opacity;
        v.useMicOnHost = mic;
        const QString text = v.toJsonText();
        EXPECT_EQ(VoiceScroll::fromJson(parseJson(text)), v) << text.toStdString();
      }
  VoiceScroll full;
  // An opacity of 1.0 must be written with its decimal point, since the decode test refuses a bare
  // integer 1 for this key.
  full.unrecognizedLineBackgroundOpacity = 1.0;
  EXPECT_NE(full.toJsonText().indexOf(QStringLiteral("\"unrecognizedLineBackgroundOpacity\":1.0")), -1);
}

TEST(VoiceScroll, ColourKeepsTheLow32Bits) {
  // 8589934593 is 2^33 + 1, and its low 32 bits leave just 1.
  EXPECT_EQ(VoiceScroll::fromJson(Json::parse(R"({"unrecognizedLineBackgroundColor":8589934593})"))
                .unrecognizedLineBackgroundColor,
            1u);
  // -1 keeps all 32 bits set.
  EXPECT_EQ(VoiceScroll::fromJson(Json::parse(R"({"unrecognizedLineBackgroundColor":-1})"))
                .unrecognizedLineBackgroundColor,
            0xFFFFFFFFu);
}

TEST(VoiceScroll, WrongKindsFailToDecode) {
  // Each text has one value of the wrong kind: an integer where a real goes, a real where an
  // integer goes, a string or a number for a flag, a number for the model, or an array instead of
  // an object.
  for (const char* json : {R"({"unrecognizedLineBackgroundOpacity":1})", R"({"modelId":5})", R"({"accuracy":80.0})",
                           R"({"useMicOnHost":"true"})", R"({"recognizeNextLines":1})",
                           R"({"unrecognizedLineBackgroundColor":1.5})", R"({"scrollAnimationDurationMs":"500"})",
                           R"([])"})
    EXPECT_THROW(VoiceScroll::fromJson(Json::parse(json)), VoiceScrollDecodeError) << json;
}

// A record from a peer is held to what the settings screen can set before anything uses it.
TEST(VoiceScroll, ClampedHoldsEveryValueToTheScreensRanges) {
  VoiceScroll low;
  low.accuracy = 0;
  low.startScrollAfterTextRecognizedPercentage = -5;
  low.scrollAnimationDurationMs = 0;
  low.unrecognizedLineBackgroundOpacity = -0.5;
  low.minimumTokenToMatch = 0;
  low.recognizeBackwardCount = -1;
  low.recognizeForwardCount = -1;
  VoiceScroll high;
  high.accuracy = 1000;
  high.startScrollAfterTextRecognizedPercentage = 500;
  high.scrollAnimationDurationMs = 1 << 30;
  high.unrecognizedLineBackgroundOpacity = 7;
  high.minimumTokenToMatch = 1 << 30;
  high.recognizeBackwardCount = 1 << 30;
  high.recognizeForwardCount = 1 << 30;
  VoiceScroll notANumber;
  notANumber.unrecognizedLineBackgroundOpacity = std::numeric_limits<double>::quiet_NaN();
  // From the outputs, the ranges are accuracy 51 to 100, start 10 to 100, duration 100 to 1000 ms,
  // opacity 0 to 1, minimum 1 to 20, and backward and forward 0 to 20. A NaN opacity becomes the
  // default 0.5.
  const struct {
    const char* name;
    VoiceScroll in;
    std::array<int, 7> out;  // accuracy, start, duration, opacity %, minimum, backward, forward
  } cases[] = {{"defaults", VoiceScroll(), {80, 40, 500, 50, 3, 2, 6}},
               {"below", low, {51, 10, 100, 0, 1, 0, 0}},
               {"above", high, {100, 100, 1000, 100, 20, 20, 20}},
               {"no number", notANumber, {80, 40, 500, 50, 3, 2, 6}}};
  for (const auto& c : cases) {
    const VoiceScroll v = c.in.clamped();
    // Opacity is scaled by 100 and rounded, so all seven values compare as whole numbers.
    const std::array<int, 7> got = {v.accuracy,
                                    v.startScrollAfterTextRecognizedPercentage,
                                    v.scrollAnimationDurationMs,
                                    int(std::lround(v.unrecognizedLineBackgroundOpacity * 100)),
                                    v.minimumTokenToMatch,
                                    v.recognizeBackwardCount,
                                    v.recognizeForwardCount};
    EXPECT_EQ(got, c.out) << c.name;
  }
}
