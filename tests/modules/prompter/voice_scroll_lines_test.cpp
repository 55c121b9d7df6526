// The prompter's voice-scroll lines without window or recognizer.
#include <gtest/gtest.h>
#include "modules/prompter/models/line_record.h"
#include "modules/prompter/voice_scroll_lines.h"

namespace {
// Lines of one sub-line each, 10 px high; texts[i] is line i's text ("" for a blank line). A line
// listed in twoSubLines wraps into two sub-lines of 10 px.
std::vector<LineRecord> lines(const QStringList& texts, const QList<int>& twoSubLines = {}) {
  std::vector<LineRecord> out;
  double y = 0;
  int index = 1;
  for (int i = 0; i < texts.size(); ++i) {
    LineRecord line;
    line.yPos = y;
    line.width = 100;
    const int parts = twoSubLines.contains(i) ? 2 : 1;
    for (int k = 0; k < parts; ++k) {
      line.offsetRanges.push_back({0, 0});
      line.subLineExtents.push_back({y, 10});
      line.subLineTexts.push_back(texts[i] + (k + 1 == parts ? QStringLiteral("\n") : QString()));
      line.subLineIndexes.push_back(index++);
      y += 10;
    }
    line.height = 10.0 * parts;
    out.push_back(line);
  }
  return out;
}

QStringList words(int count) {
  QStringList texts;
  for (int i = 0; i < count; ++i) texts << QStringLiteral("words of line %1").arg(i + 1);
  return texts;
}

QMap<int, QString> window(int first, int last, const VoiceScrollLines& v) {
  QMap<int, QString> w;
  for (int i = first; i <= last; ++i) w.insert(i, v.subLine(i)->text);
  return w;
}
}  // namespace

TEST(VoiceScrollLinesTest, TheWindowRunsFromTheTopOfTheViewToTheLastWhollyVisibleSubLine) {
  VoiceScrollLines v;
  v.rebuild(lines(words(10), {2}));  // line 2 has sub-lines 3 and 4
  ASSERT_EQ(v.subLines().size(), 11u);
  EXPECT_EQ(v.subLine(4)->lineIndex, 2);
  EXPECT_EQ(v.subLine(4)->place, 1);
  struct Case {
    double pos, viewport;
    int first, last;  // 0: no window
  } cases[] = {
      {0, 55, 1, 5},    // the sixth ends at 60, beyond the view
      {0, 60, 1, 6},    // ending exactly at the bottom counts as visible
      {5, 55, 2, 6},    // a sub-line cut at the top is skipped
      {0, 15, 0, 0},    // one sub-line on screen starts nothing
      {100, 50, 11, 11} // the last sub-line alone
  };
  for (const Case& c : cases) {
    const QMap<int, QString> w = v.windowAt(c.pos, c.viewport);
    if (c.first == 0 || c.first == c.last) {
      EXPECT_TRUE(w.isEmpty()) << c.pos << " " << c.viewport;
      continue;
    }
    ASSERT_FALSE(w.isEmpty()) << c.pos << " " << c.viewport;
    EXPECT_EQ(w.firstKey(), c.first);
    EXPECT_EQ(w.lastKey(), c.last);
  }
}

// Threshold 40 %: with a window of 5, two recognized sub-lines move nothing (0.4 is not above
// 0.4); three move by the first one's height, and the next sub-line joins once it is on screen.
// At 100 % nothing can be above the threshold: every sub-line of the window heard moves on.
TEST(VoiceScrollLinesTest, AMoveNeedsMoreThanTheThresholdAndGoesOneSubLineAtATime) {
  struct Case {
    const char* name;
    double threshold;
    QList<int> recognized;
    double viewport;  // 50: sub-lines join as the view moves; 1000: every sub-line is already in
    int lastKey;      // of the window given
    double moved;
    QList<int> recognizedAfter;
    QList<int> windowAfter;
  } cases[] = {
      {"two of five", 0.4, {1, 2}, 50, 5, 0, {1, 2}, {1, 2, 3, 4, 5}},
      {"three of five", 0.4, {1, 2, 3}, 50, 5, 10, {2, 3}, {2, 3, 4, 5, 6}},
      // Nothing can join (the window already ends at the script's last sub-line): 2 of 4 goes on.
      {"nothing joins", 0.4, {7, 8, 9}, 1000, 11, 20, {9}, {9, 10, 11}},
      {"four of five at 100 %", 1.0, {1, 2, 3, 4}, 50, 5, 0, {1, 2, 3, 4}, {1, 2, 3, 4, 5}},
      {"five of five at 100 %", 1.0, {1, 2, 3, 4, 5}, 50, 5, 10, {2, 3, 4, 5}, {2, 3, 4, 5, 6}},
      {"five of five at 100 %, nothing joins", 1.0, {7, 8, 9, 10, 11}, 1000, 11, 50, {}, {}},
  };
  for (const Case& c : cases) {
    VoiceScrollLines v;
    v.rebuild(lines(words(11)));
    const int first = c.lastKey - 4;
    double pos = (first - 1) * 10.0;
    const double start = pos;
    const auto processed = v.process(window(first, c.lastKey, v), c.recognized, c.recognized.first(), c.threshold, c.viewport,
                                     [&pos](double h) { return pos += h; });
    EXPECT_EQ(pos - start, c.moved) << c.name;
    EXPECT_EQ(processed.moved, c.moved > 0) << c.name;
    EXPECT_EQ(v.recognized(), c.recognizedAfter) << c.name;
    EXPECT_EQ(v.screenLines().keys(), c.windowAfter) << c.name;
    if (processed.moved) EXPECT_EQ(processed.recognized, c.recognizedAfter) << c.name;
  }
}

TEST(VoiceScrollLinesTest, TheResetFlagTellsWhetherTheLastMatchedLineIsStillRecognized) {
  VoiceScrollLines v;
  v.rebuild(lines(words(8)));
  double pos = 0;
  auto advance = [&pos](double h) { return pos += h; };
  EXPECT_TRUE(v.process(window(1, 5, v), {1, 2, 3}, 1, 0.4, 50, advance).reset);   // 1 has been read
  EXPECT_FALSE(v.process(window(2, 6, v), {2, 3, 4}, 4, 0.4, 50, advance).reset);  // 4 stays
}

TEST(VoiceScrollLinesTest, TintsLieOnWindowSubLinesNotYetRecognizedAndNeverOnBlankOnes) {
  VoiceScrollLines v;
  v.rebuild(lines({"first", "   ", "third", "fourth"}, {3}));  // the fourth line has sub-lines 4 and 5
  std::set<int> changed = v.setScreenLines(window(1, 5, v));
  EXPECT_EQ(changed, (std::set<int>{0, 2, 3}));
  EXPECT_EQ(v.tints().find(1), nullptr);  // the blank line
  ASSERT_NE(v.tints().find(3), nullptr);
  EXPECT_EQ(*v.tints().find(3), (std::vector<bool>{true, true}));

  changed = v.setRecognition(window(1, 5, v), {1, 4});
  EXPECT_EQ(changed, (std::set<int>{0, 3}));
  EXPECT_EQ(v.tints().find(0), nullptr);
  EXPECT_EQ(*v.tints().find(3), (std::vector<bool>{false, true}));

  EXPECT_EQ(v.clear(), (std::set<int>{2, 3}));
  EXPECT_TRUE(v.tints().lines.empty());
}

TEST(VoiceScrollLinesTest, TheTintColourTakesTheOpacityAsItsAlphaRounded) {
  VoiceScrollLines v;
  v.setTintColor(0xFF1A237E, 0.5);
  EXPECT_EQ(v.tints().color, QColor(0x1A, 0x23, 0x7E, 128));
  v.setTintColor(0x001A237E, 0.29);
  EXPECT_EQ(v.tints().color.alpha(), 74);  // 73.95
}

TEST(VoiceScrollLinesTest, AWindowFromElsewhereMustNameAnUnbrokenRunOfThisScriptsSubLines) {
  VoiceScrollLines v;
  v.rebuild(lines(words(4)));
  EXPECT_TRUE(v.isValidWindow(window(1, 4, v)));
  EXPECT_TRUE(v.isValidWindow({}));
  EXPECT_FALSE(v.isValidWindow({{1, "a"}, {3, "c"}}));
  EXPECT_FALSE(v.isValidWindow({{4, "d"}, {5, "e"}}));
  EXPECT_FALSE(v.isValidWindow({{0, "x"}}));
  EXPECT_TRUE(v.areValidIndexes({1, 4}));
  EXPECT_FALSE(v.areValidIndexes({1, 9}));
  double pos = 0;
  EXPECT_THROW(v.process({{1, "a"}, {2, "b"}}, {9, 1}, 1, 0.4, 50, [&pos](double h) { return pos += h; }),
               std::invalid_argument);
}
