/*
 * Checks the built-in material palette: the order of its groups, how many shades each group holds,
 * the colour each group's circle shows, and how preselect maps an ARGB colour back to a group
 * index and an optional shade index. One table of colours runs through a parameterized test. The
 * groupIndex helper turns the expected group names into the indices the palette answers with, so
 * the table can name groups instead of numbering them.
 */
#include <gtest/gtest.h>
#include "core/values/material_palette.h"

namespace {
// Linear search by name. Answers -1 for a name the palette lacks, which then fails any comparison
// against a real group index.
int groupIndex(const char* name) {
  const auto& groups = MaterialPalette::groups();
  for (int i = 0; i < groups.size(); ++i)
    if (groups[i].name == QLatin1String(name)) return i;
  return -1;
}

struct PreselectCase {
  QRgb color;
  const char* group;
  // Index into the group's shade list, or nullopt when preselect should find no matching shade at
  // all.
  std::optional<int> shade;
};

// Shade indices count the ten primary shades from 50 as 0, so 500 is 5 and 900 is 9, with any
// accents after them: red A700, the fourth accent, is 10 + 3 = 13. Each nullopt case expects the
// red group, and an alpha other than FF means no match.
const PreselectCase preselectCases[] = {
    {0xFF1A237E, "indigo", 9},        // indigo 900
    {0xFFFFFFFF, "black", 1},         // white stands in the black group, after black
    {0xFF000000, "black", 0},
    {0xFF4CAF50, "green", 5},         // the cue marker's default: green 500
    {0xFFD50000, "red", 13},          // red A700, after the ten primary shades
    {0xFF303030, "grey", 10},         // grey 850
    {0xFF123456, "red", std::nullopt},  // off the palette
    {0x00000000, "red", std::nullopt},  // transparent
    {0x801A237E, "red", std::nullopt},  // the alpha counts too
};

class PreselectTest : public ::testing::TestWithParam<PreselectCase> {};

TEST_P(PreselectTest, FindsTheFirstMatchingShade) {
  const PreselectCase c = GetParam();
  const MaterialPalette::Selection s = MaterialPalette::preselect(c.color);
  // std::hex makes a failure print the colour under test in hex.
  EXPECT_EQ(s.group, groupIndex(c.group)) << std::hex << c.color;
  EXPECT_EQ(s.shade, c.shade) << std::hex << c.color;
}

INSTANTIATE_TEST_SUITE_P(Palette, PreselectTest, ::testing::ValuesIn(preselectCases));
}  // namespace

TEST(MaterialPalette, GroupsInOrderWithTheirShadeCounts) {
  const QStringList order{"black",       "red",    "pink",   "purple", "deep purple", "indigo", "blue",
                          "light blue",  "cyan",   "teal",   "green",  "light green", "lime",   "yellow",
                          "amber",       "orange", "deep orange", "brown", "grey", "blue grey"};
  const auto& groups = MaterialPalette::groups();
  // A wrong group count stops the test here, before the loop reads order[i].
  ASSERT_EQ(groups.size(), MaterialPalette::groupCount);
  for (int i = 0; i < groups.size(); ++i) {
    EXPECT_EQ(groups[i].name, order[i]);
    const qsizetype count = MaterialPalette::shadesOf(groups[i]).size();
    // Black, brown, grey and blue grey skip the fourteen-shade check and get their exact counts
    // checked after the loop.
    const bool noAccent = i == 0 || groups[i].name == "brown" || groups[i].name == "grey" || groups[i].name == "blue grey";
    if (!noAccent) EXPECT_EQ(count, 14) << order[i].toStdString();  // ten primary shades and four accents
  }
  // Black comes before white in the black group, which is why white preselects to shade 1.
  EXPECT_EQ(MaterialPalette::shadesOf(groups[groupIndex("black")]), (QList<QRgb>{0xFF000000, 0xFFFFFFFF}));
  EXPECT_EQ(MaterialPalette::shadesOf(groups[groupIndex("grey")]).size(), 12);
  EXPECT_EQ(MaterialPalette::shadesOf(groups[groupIndex("brown")]).size(), 10);
  EXPECT_EQ(MaterialPalette::shadesOf(groups[groupIndex("blue grey")]).size(), 10);
}

TEST(MaterialPalette, GroupCirclesShowTheSwatchColour) {
  const auto& groups = MaterialPalette::groups();
  EXPECT_EQ(MaterialPalette::groupColor(groups[groupIndex("black")]), 0xFF000000u);
  EXPECT_EQ(MaterialPalette::groupColor(groups[groupIndex("red")]), 0xFFF44336u);     // red 500
  EXPECT_EQ(MaterialPalette::groupColor(groups[groupIndex("grey")]), 0xFF9E9E9Eu);    // grey 500
  // For each primary swatch, its colour must equal its shade at index 5, the 500 shade, matching
  // the red 500 and grey 500 circles above.
  for (const MaterialColorGroup& g : groups)
    for (const MaterialSwatch& swatch : g.colors)
      if (swatch.kind == MaterialSwatch::Kind::primary) EXPECT_EQ(swatch.color, swatch.shades.value(5)) << g.name.toStdString();
}
