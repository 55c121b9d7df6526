/*
 * Checks the value mappings behind the settings screen under US English. These cover slider stops
 * turned into stored values, the stop nearest a stored value, slider labels, filtering and range
 * checks of typed custom values, and the items of the drop-down lists.
 */
#include <gtest/gtest.h>
#include <stdexcept>
#include "globals/widgets/settings_content_values.h"
#include "translations/app_translations.h"

namespace V = SettingsContentValues;

namespace {
class SettingsContentValuesTest : public ::testing::Test {
 protected:
  // The labels and error messages below are compared as English text, so the locale is set before
  // each test.
  void SetUp() override { AppTranslations::setCurrentLocale(QLocale(QLocale::English, QLocale::UnitedStates)); }
};

template <typename F>
std::vector<int> storedAtEveryStop(const V::Stops& stops, F map) {
  std::vector<int> out;
  for (int k = 0; k < stops.count(); ++k) out.push_back(map(k));
  return out;
}
}  // namespace

TEST_F(SettingsContentValuesTest, OpacityAndSpeedStopsStoreWholeNumbersCutTowardsZero) {
  // Twelve opacity stops store 0 to 10 cut towards zero, so stop 1 lies below 1 and stores 0 like
  // stop 0. The eleven speed stops store indexes 0 to 9 in the same way.
  EXPECT_EQ(storedAtEveryStop(V::opacityStops, V::opacityForStop), (std::vector<int>{0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_EQ(storedAtEveryStop(V::speedStops, V::speedIndexForStop), (std::vector<int>{0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  // The label is the index plus one: index 0 reads "1", and the last stop's index 9 reads "10".
  EXPECT_EQ(V::speedLabel(V::speedIndexForStop(0)), "1");
  EXPECT_EQ(V::speedLabel(V::speedIndexForStop(10)), "10");
}

TEST_F(SettingsContentValuesTest, EvenSlidersStepByTheirDivision) {
  struct Case {
    const V::Stops& stops;
    double (*map)(int);
    double first, second, last;
    int count;
  };
  // Margin runs 0 to 100 in 21 stops of 5, position 0 to 100 in 11 stops of 10, and size 16 to 128
  // in 8 stops of 16.
  const Case cases[] = {{V::marginStops, V::marginForStop, 0, 5, 100, 21},
                        {V::positionStops, V::positionForStop, 0, 10, 100, 11},
                        {V::sizeStops, V::sizeForStop, 16, 32, 128, 8}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.stops.count(), c.count);
    EXPECT_EQ(c.map(0), c.first);
    EXPECT_EQ(c.map(1), c.second);
    EXPECT_EQ(c.map(c.count - 1), c.last);
  }
  // 64 is 16 + 3 × 16, which is stop 3 exactly.
  EXPECT_EQ(V::sizeStops.nearest(64), 3);
  EXPECT_EQ(V::opacityStops.nearest(6), 7);  // 6.36 is the stop nearest to a stored 6
  // A value past the last stop goes to the last stop, 20.
  EXPECT_EQ(V::marginStops.nearest(1000), 20);
}

TEST_F(SettingsContentValuesTest, SliderLabels) {
  EXPECT_EQ(V::positionLabel(0), "0 (Top)");
  EXPECT_EQ(V::positionLabel(50), "50 (Middle)");
  EXPECT_EQ(V::positionLabel(100), "100 (Bottom)");
  EXPECT_EQ(V::positionLabel(40), "40");
  EXPECT_EQ(V::positionLabel(45.5), "45.5");
  // Halves away from zero.
  EXPECT_EQ(V::marginLabel({12.5, 87.4}), QString::fromUtf8("13 \u2013 87"));
}

TEST_F(SettingsContentValuesTest, InputFilterKeepsDigitsOnePointAndTwoDecimals) {
  // Only digits and the first point are kept, with at most two digits after the point. In "1.2.3"
  // the second point is dropped and the 3 becomes the second decimal. Minus signs, letters and
  // commas are dropped.
  const std::pair<const char*, const char*> cases[] = {
      {"12.345", "12.34"}, {"abc", ""}, {"1a2", "12"}, {"-5", "5"}, {".5", ".5"},
      {"1.2.3", "1.23"},   {"128", "128"}, {"", ""}, {"0,5", "05"},
  };
  for (const auto& [typed, kept] : cases) EXPECT_EQ(V::filterCustomInput(typed), kept) << typed;
}

TEST_F(SettingsContentValuesTest, CustomValuesAreCheckedAgainstTheirRange) {
  const QString sizeMessage = "Custom Font Size must be between 1 and 128";
  const QString heightMessage = "Custom Font Height must be between 0 and 8";
  struct Case {
    const char* text;
    bool fontSize;
    bool accepted;
  };
  // Font size takes 1 to 128 and font height 0 to 8, ends included. An empty text or a lone point
  // is refused, but a leading or trailing point is accepted. Exponent notation is refused even
  // though it names 100.
  const Case cases[] = {
      {"0.5", true, false}, {"1", true, true},   {"128", true, true},  {"128.01", true, false}, {"", true, false},
      {".", true, false},   {"12.", true, true}, {".5", false, true},  {"0", false, true},      {"8", false, true},
      {"8.5", false, false}, {"", false, false}, {"1e2", true, false},
  };
  for (const Case& c : cases) {
    const auto error = V::validateCustom(c.text, c.fontSize ? V::fontSizeRange() : V::fontHeightRange());
    // value_or yields "accepted" when no error came back, so a case that was accepted by mistake
    // shows that word against the expected message.
    if (c.accepted) EXPECT_FALSE(error) << c.text;
    else EXPECT_EQ(error.value_or("accepted"), c.fontSize ? sizeMessage : heightMessage) << c.text;
  }
  EXPECT_EQ(V::parseCustom("12.34"), 12.34);
}

TEST_F(SettingsContentValuesTest, DropDownLists) {
  QStringList sizes;
  for (const V::Item& item : V::fontSizeItems()) sizes << item.value;
  EXPECT_EQ(sizes.join(','), "12,14,16,18,20,22,24,26,28,36,48,64,72,96");
  const QList<V::Item> heights = V::fontHeightItems();
  ASSERT_EQ(heights.size(), 5);
  EXPECT_EQ(heights[0].value, "0");
  // The first height item stores 0 and is shown as No Change.
  EXPECT_EQ(heights[0].label, "No Change");
  EXPECT_EQ(heights[2].value, "1.5");
  const QList<V::Item> types = V::progressIndicatorTypeItems();
  ASSERT_EQ(types.size(), 3);
  EXPECT_EQ(types[1].value, "elapsedTime");
  EXPECT_EQ(types[1].label, "Elapsed Time");
  // An enum value outside the known types throws std::logic_error instead of giving a label.
  EXPECT_THROW(V::progressIndicatorTypeLabel(static_cast<ProgressIndicatorTypes>(7)), std::logic_error);
}
