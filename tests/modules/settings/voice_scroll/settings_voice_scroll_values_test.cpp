/*
 * Tests the value helpers behind the voice-scroll settings screen. For each slider, applyStop
 * writes a stop into a VoiceScroll, and valueOf and label read the stored value back. levelFill
 * and levelText turn a dBFS level into the meter's fill and its text. downloadProgressText builds
 * the translated progress line, so its test loads the translations and sets en_US first.
 */
#include <gtest/gtest.h>
#include "modules/settings/voice_scroll/settings_voice_scroll_values.h"
#include "support/test_support.h"
#include "translations/app_translations.h"

namespace V = SettingsVoiceScrollValues;
using Slider = V::Slider;

// What each slider's stops store: integers cut towards zero, the opacity as the stop itself.
TEST(SettingsVoiceScrollValuesTest, EachStopStoresItsValue) {
  // One row per check: the slider, the stop index, the value valueOf must return and the label
  // text. EXPECT_EQ compares doubles exactly, so opacity stop 3 must give the very same double as
  // the literal 0.3.
  struct Case {
    Slider slider;
    int stop;
    double stored;
    const char* label;
  } cases[] = {
      {Slider::accuracy, 0, 51, "51"},          {Slider::accuracy, 4, 58, "58"},  // 58.84
      {Slider::accuracy, 1, 52, "52"},          {Slider::accuracy, 25, 100, "100"},
      {Slider::accuracy, 15, 80, "80"},         // the default is a stop: 80.4
      {Slider::startScroll, 3, 40, "40"},       {Slider::startScroll, 9, 100, "100"},
      {Slider::animationDuration, 0, 100, "100"}, {Slider::animationDuration, 4, 500, "500"},
      {Slider::opacity, 3, 0.3, "30"},          {Slider::opacity, 0, 0.0, "0"},
      {Slider::opacity, 10, 1.0, "100"},        {Slider::opacity, 99, 1.0, "100"},  // held to the last stop
  };
  for (const Case& c : cases) {
    // A fresh VoiceScroll for each row, so no stop from an earlier row is carried over.
    VoiceScroll settings;
    V::applyStop(settings, c.slider, c.stop);
    // The slider and stop are streamed into the failure message because every row runs inside this
    // one test.
    EXPECT_EQ(V::valueOf(settings, c.slider), c.stored) << int(c.slider) << " stop " << c.stop;
    EXPECT_EQ(V::label(settings, c.slider), c.label) << int(c.slider) << " stop " << c.stop;
  }
  // Every value the screen stores encodes and decodes unchanged.
  for (int k = 0; k <= 10; ++k) {
    // Opacity stops 0 to 10 are the fractional values; each must survive toJson and then fromJson
    // without changing under VoiceScroll's equality.
    VoiceScroll settings;
    V::applyStop(settings, Slider::opacity, k);
    EXPECT_EQ(VoiceScroll::fromJson(settings.toJson()), settings) << k;
  }
}

// The label comes from rounding: 0.29 times 100 is 28.999999999999996 in binary floating point,
// which cutting would show as 28, and 0.996 gives 99.6, which shows as 100.
TEST(SettingsVoiceScrollValuesTest, TheOpacityLabelIsRoundedNotCut) {
  VoiceScroll settings;
  settings.unrecognizedLineBackgroundOpacity = 0.29;
  EXPECT_EQ(V::label(settings, Slider::opacity), "29");
  settings.unrecognizedLineBackgroundOpacity = 0.996;
  EXPECT_EQ(V::label(settings, Slider::opacity), "100");
}

TEST(SettingsVoiceScrollValuesTest, TheLevelMeterHoldsTheLevelBetweenMinusFortyAndZero) {
  // The meter spans 40 dB. For -20: (-20 + 40) / 40 = 0.5. For -12.4: 27.6 / 40 = 0.69, with the
  // text rounded to -12. Levels below -40, such as -160, hold at 0 and "-40 dB"; levels above 0,
  // such as 3, hold at 1 and "0 dB".
  struct Case {
    double dbfs, fill;
    const char* text;
  } cases[] = {{-160, 0, "-40 dB"}, {-40, 0, "-40 dB"}, {-20, 0.5, "-20 dB"}, {-12.4, 0.69, "-12 dB"}, {0, 1, "0 dB"}, {3, 1, "0 dB"}};
  for (const Case& c : cases) {
    // EXPECT_NEAR is used because results such as 27.6 / 40 are not exact in binary.
    EXPECT_NEAR(V::levelFill(c.dbfs), c.fill, 1e-9) << c.dbfs;
    EXPECT_EQ(V::levelText(c.dbfs), c.text) << c.dbfs;
  }
}

TEST(SettingsVoiceScrollValuesTest, TheDownloadProgressReadsAsTheButtonWithThePercentage) {
  // The expected text is English, so the catalogues are loaded and en_US is set before formatting.
  TestSupport::loadTranslations();
  AppTranslations::setCurrentLocale(QLocale(QStringLiteral("en_US")));
  EXPECT_EQ(V::downloadProgressText(QStringLiteral("42")), "Download 42%...");
}
