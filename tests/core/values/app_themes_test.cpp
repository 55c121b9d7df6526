/*
 * Checks the theme colours against hand-worked values: the ten-shade swatch built from a base
 * colour, the table of base colours, and the default theme. It also checks toggle colours by
 * brightness, the choice of title text colour by luminance, and theme names read without regard to
 * case. A second parameterised table checks that ReadableColors lifts a colour to a given contrast
 * ratio on each listed background while keeping its hue within 8 degrees and its saturation above
 * 40. The test that changes the current theme puts the default back at its end, since the
 * no-argument getters read that shared theme.
 */
#include <gtest/gtest.h>
#include "core/values/app_themes.h"
#include "core/values/readable_colors.h"

namespace {
// The key is one of the swatch's shade keys, and key 500 always comes back as the base.
struct ShadeCase {
  QRgb base;
  int key;
  QRgb expected;
};

// Worked out by hand: channel + round(k x (0.5 - strength)), k = 255 - channel towards white, channel towards black,
// with the strengths 0.05 and 0.1 x i taken exactly and halves rounded away from zero.
const ShadeCase shadeCases[] = {
    {0xFF2465DF, 50, 0xFF87AAED},  {0xFF2465DF, 100, 0xFF7CA3EC}, {0xFF2465DF, 200, 0xFF6693E9},
    {0xFF2465DF, 300, 0xFF5084E5}, {0xFF2465DF, 400, 0xFF3A74E2}, {0xFF2465DF, 500, 0xFF2465DF},
    {0xFF2465DF, 600, 0xFF205BC9}, {0xFF2465DF, 700, 0xFF1D51B2}, {0xFF2465DF, 800, 0xFF19479C},
    {0xFF2465DF, 900, 0xFF163D86}, {0xFFF3AA3C, 50, 0xFFF8D094},  {0xFFF3AA3C, 900, 0xFF926624},
    // Exact halves: red 400 is 140 + 115 x 0.1 = 151.5, so 152; yellow 400 likewise in green (170 + 8.5)
    // and blue (60 + 19.5). Arithmetic in binary fractions lands just below those halves and rounds down.
    {0xFF8C1C5B, 400, 0xFF98336B}, {0xFF8C1C5B, 900, 0xFF541137}, {0xFFF3AA3C, 400, 0xFFF4B350},
    {0xFF44972A, 50, 0xFF98C68A},  {0xFF8F26BA, 700, 0xFF721E95},
    // light blue 600: green 165 - 16.5, the term rounded away from zero to -17, gives 148.
    {0xFF45A5F3, 600, 0xFF3E94DB},
};

class ShadeTest : public ::testing::TestWithParam<ShadeCase> {};

TEST_P(ShadeTest, MatchesTheHandComputedValue) {
  const ShadeCase c = GetParam();
  // Worked check for base 0xFF2465DF at 50: red 36 moves towards white by round(219 x 0.45) = 99,
  // giving 135 (0x87); at 900 it moves towards black by round(36 x -0.4) = -14, giving 22 (0x16).
  const MaterialColor swatch = AppThemes::_createMaterialColor(QColor::fromRgba(c.base));
  EXPECT_EQ(swatch.shade(c.key).rgba(), c.expected) << std::hex << c.base << " shade " << std::dec << c.key;
}
INSTANTIATE_TEST_SUITE_P(Golden, ShadeTest, ::testing::ValuesIn(shadeCases));

// Covers every theme name in all three colour types, so a new theme or type is checked without
// editing the test.
TEST(AppThemes, EverySwatchHasTheTenKeysAndTheBaseAtFiveHundred) {
  const QList<int> keys{50, 100, 200, 300, 400, 500, 600, 700, 800, 900};
  for (AppThemeName name : allAppThemeNames())
    for (AppThemeColorType type : {AppThemeColorType::normal, AppThemeColorType::light, AppThemeColorType::dark}) {
      const QColor base = AppThemes::getBaseColor(name, type);
      const MaterialColor swatch = AppThemes::_createMaterialColor(base);
      // The keys must come in ascending order, exactly as listed.
      EXPECT_EQ(swatch.keys(), keys);
      EXPECT_EQ(swatch.shade(500), base);
      // Every shade must be fully opaque, whatever the base.
      for (int key : keys) EXPECT_EQ(swatch.shade(key).alpha(), 255);
    }
}

TEST(AppThemes, BaseColorTableAndDefaults) {
  // Spot checks on the base colour table, one for each colour type.
  EXPECT_EQ(AppThemes::getBaseColor(AppThemeName::green, AppThemeColorType::dark).rgba(), 0xFF215017u);
  EXPECT_EQ(AppThemes::getBaseColor(AppThemeName::yellow, AppThemeColorType::light).rgba(), 0xFFF7D949u);
  EXPECT_EQ(AppThemes::getBaseColor(AppThemeName::purple, AppThemeColorType::normal).rgba(), 0xFF8F26BAu);

  // With no arguments the theme data is blue in light brightness, with the light blue as
  // secondary.
  const AppThemeData theme = AppThemes::getThemeData();
  EXPECT_EQ(theme.themeName, AppThemeName::blue);
  EXPECT_EQ(theme.brightness, Brightness::light);
  EXPECT_EQ(theme.primary.rgba(), 0xFF2465DFu);
  EXPECT_EQ(theme.secondary.rgba(), 0xFF45A5F3u);
  EXPECT_EQ(theme.primarySwatch, AppThemes::_createMaterialColor(QColor::fromRgba(0xFF2465DF)));
  EXPECT_EQ(theme.visualDensity, -2);  // the tests run on a desktop system
}

// A selected, enabled toggle takes the theme's normal colour only in dark brightness; otherwise
// the default toggle colour applies.
TEST(AppThemes, SelectedTogglesTakeTheNormalColourOnlyInDarkBrightness) {
  for (AppThemeName name : allAppThemeNames()) {
    const QColor normal = AppThemes::getBaseColor(name, AppThemeColorType::normal);
    const AppThemeData light = AppThemes::getThemeData(name, Brightness::light);
    const AppThemeData dark = AppThemes::getThemeData(name, Brightness::dark);
    const ToggleState on{true, false}, disabledOn{true, true}, off{false, false};
    EXPECT_EQ(light.toggleColor(on), light.defaultToggleColor(on));
    EXPECT_EQ(dark.toggleColor(on), normal);
    EXPECT_NE(dark.defaultToggleColor(on), normal);
    EXPECT_EQ(dark.toggleColor(disabledOn), dark.defaultToggleColor(disabledOn));
    EXPECT_EQ(dark.toggleColor(off), dark.defaultToggleColor(off));
    EXPECT_EQ(dark.secondary, AppThemes::getBaseColor(name, AppThemeColorType::light));
  }
}

TEST(AppThemes, PrimaryTextColourAndItsInverse) {
  AppThemeData theme = AppThemes::getThemeData(AppThemeName::blue, Brightness::light);
  EXPECT_EQ(AppThemes::getPrimaryTextColor(theme), QColor(Qt::white));
  EXPECT_EQ(AppThemes::getInvertPrimaryTextColor(theme), QColor(Qt::black));
  // Without a set title colour the text colour comes from the primary colour's luminance, and for
  // blue that is still white.
  theme.primaryTitleColor.reset();
  EXPECT_EQ(AppThemes::getPrimaryTextColor(theme), QColor(Qt::white));
  // A set title colour wins, and its inverse is then white.
  theme.primaryTitleColor = QColor(Qt::black);
  EXPECT_EQ(AppThemes::getInvertPrimaryTextColor(theme), QColor(Qt::white));

  EXPECT_DOUBLE_EQ(AppThemes::relativeLuminance(Qt::white), 1.0);
  EXPECT_DOUBLE_EQ(AppThemes::relativeLuminance(Qt::black), 0.0);
  // The cut-off is strict: a luminance of exactly 0.5 still gives white, and anything above it
  // gives black.
  EXPECT_EQ(AppThemes::_invertForLuminance(0.5), QColor(Qt::white));
  EXPECT_EQ(AppThemes::_invertForLuminance(0.5000001), QColor(Qt::black));

  // A light primary colour carries dark titles, and the current theme is what the no-argument form reads.
  const AppThemeData yellow = AppThemes::getThemeData(AppThemeName::yellow, Brightness::light);
  EXPECT_LT(AppThemes::relativeLuminance(AppThemes::getPrimaryTextColor(yellow)), 0.5);
  AppThemes::setCurrentTheme(yellow);
  EXPECT_EQ(AppThemes::getPrimaryTextColor(), AppThemes::getPrimaryTextColor(yellow));
  AppThemes::setCurrentTheme(AppThemes::getThemeData());
}

TEST(AppThemes, NamesReadBackWithoutRegardToCase) {
  EXPECT_EQ(appThemeNameFromString(QStringLiteral("PURPLE")), AppThemeName::purple);
  EXPECT_EQ(appThemeNameFromString(QStringLiteral("yellow")), AppThemeName::yellow);
  // An unknown name gives nullopt rather than a fallback theme.
  EXPECT_EQ(appThemeNameFromString(QStringLiteral("orange")), std::nullopt);
  EXPECT_EQ(appThemeNameToString(AppThemeName::green), QStringLiteral("green"));
  EXPECT_EQ(allAppThemeNames().size(), 5);
  EXPECT_EQ(allAppThemeNames().first(), AppThemeName::blue);
}
}  // namespace

namespace {
// The ratio is the minimum contrast the result must reach against every colour in grounds.
struct ReadableCase {
  const char* name;
  QRgb color;
  QList<QRgb> grounds;
  double ratio;
};
// The theme colours that read worst where they are drawn: yellow on white, red, blue and purple
// on the dark menu's surface, the focus colour on a dark page.
const ReadableCase readableCases[] = {
    {"yellow on white", 0xFFF3AA3C, {0xFFFFFFFF}, 4.5},
    {"red on the dark surface", 0xFF8C1C5B, {0xFF424242}, 4.5},
    {"blue on the dark surface", 0xFF2465DF, {0xFF424242}, 4.5},
    {"purple on the dark surface", 0xFF8F26BA, {0xFF424242}, 4.5},
    {"blue on the dark page and surface", 0xFF2465DF, {0xFF303030, 0xFF424242}, 3.0},
    {"green on the light page and surface", 0xFF44972A, {0xFFFAFAFA, 0xFFFFFFFF}, 3.0},
};
}  // namespace

class ReadableTest : public ::testing::TestWithParam<ReadableCase> {};

TEST_P(ReadableTest, ReachesTheRatioAndKeepsTheHue) {
  const ReadableCase c = GetParam();
  const QColor color = QColor::fromRgba(c.color);
  QList<QColor> grounds;
  for (QRgb g : c.grounds) grounds << QColor::fromRgba(g);
  const QColor readable = ReadableColors::readableOn(color, grounds, c.ratio);
  // One colour must meet the ratio on every listed background at once, not just on one of them.
  for (const QColor& g : grounds) EXPECT_GE(ReadableColors::contrastRatio(readable, g), c.ratio) << c.name;
  EXPECT_LE(std::abs(readable.hslHue() - color.hslHue()), 8) << c.name << " " << readable.name().toStdString();
  EXPECT_GT(readable.hslSaturation(), 40) << c.name << " " << readable.name().toStdString();
}
INSTANTIATE_TEST_SUITE_P(Colours, ReadableTest, ::testing::ValuesIn(readableCases));

TEST(ReadableColors, AColourThatAlreadyReadsIsKept) {
  // A colour that already reaches the ratio comes back unchanged.
  EXPECT_EQ(ReadableColors::readableOn(QColor(0xFF1565C0), {QColor(Qt::white)}, 4.5), QColor(0xFF1565C0));
  // Black on white is the largest contrast: (1 + 0.05) / (0 + 0.05) = 21.
  EXPECT_NEAR(ReadableColors::contrastRatio(Qt::black, Qt::white), 21.0, 1e-9);
}
