/*
 * Tests the text a bookmark embed stores and how it is read back. data writes the label before the
 * shortcut command, and blockEmbed wraps that text as a string inside a bookmark member.
 * formatTitle and getShortcut read it back without throwing on any input shown. A title puts the
 * shortcut's key label in parentheses before the label, or a translated placeholder when the
 * shortcut is missing or damaged. BookmarkShortcut keeps the JSON it was read from exactly, extra
 * members included.
 */
#include <gtest/gtest.h>
#include "globals/models/bookmark_embed.h"
#include "translations/app_translations.h"

namespace {
Json parse(const std::string& text) { return parseJson(text); }
}  // namespace

// A missing shortcut is written as null, not left out. The embed holds data's output as a string,
// so its quotes are escaped once more.
TEST(BookmarkEmbed, WritesLabelThenShortcutCommand) {
  const auto space = BookmarkShortcut::keyboard(32);
  EXPECT_EQ(BookmarkEmbed::data("Intro", space),
            R"({"label":"Intro","shortcutCommand":{"type":"keyboardInput","logicalKeyId":32,"control":false,"shift":false,"alt":false}})");
  EXPECT_EQ(BookmarkEmbed::data("Intro", std::nullopt), R"({"label":"Intro","shortcutCommand":null})");
  EXPECT_EQ(dumpJsonStd(BookmarkEmbed::blockEmbed("Intro", std::nullopt)),
            R"({"bookmark":"{\"label\":\"Intro\",\"shortcutCommand\":null}"})");
  // getShortcut on data's own output gives back an equal shortcut.
  EXPECT_EQ(BookmarkEmbed::getShortcut(BookmarkEmbed::data("Intro", space)), space);
}

// Every input, down to an empty string, must give a title and a yes or no for the shortcut. An
// unreadable label leaves only the parentheses and a trailing blank.
TEST(BookmarkEmbed, TitlesAndShortcutsNeverThrow) {
  const QString na = tr_("placeholderNotAvailable");
  struct Case {
    const char* data;
    QString title;
    bool hasShortcut;
  };
  const Case cases[] = {
      {R"({"label":"Intro","shortcutCommand":{"type":"keyboardInput","logicalKeyId":32,"control":false,"shift":false,"alt":false}})",
       "(Space) Intro", true},
      {R"({"label":"Cue","shortcutCommand":{"type":"keyboardInput","logicalKeyId":97,"control":true,"shift":true,"alt":true}})",
       "(Control-Shift-Alt-A) Cue", true},
      {R"({"label":"Up","shortcutCommand":{"type":"keyboardInput","logicalKeyId":4294968068,"control":false,"shift":true,"alt":false}})",
       "(Shift-Arrow Up) Up", true},
      {R"({"label":"Esc","shortcutCommand":{"type":"keyboardInput","logicalKeyId":4294967323,"control":false,"shift":false,"alt":true}})",
       "(Alt-Escape) Esc", true},
      // Keys beyond the few common ones read as names, not hex.
      {R"({"label":"F","shortcutCommand":{"type":"keyboardInput","logicalKeyId":4294969349,"control":false,"shift":false,"alt":false}})",
       "(F5) F", true},
      {R"({"label":"P","shortcutCommand":{"type":"keyboardInput","logicalKeyId":4294968072,"control":true,"shift":false,"alt":false}})",
       "(Control-Page Up) P", true},
      {R"({"label":"N","shortcutCommand":{"type":"keyboardInput","logicalKeyId":8589935153,"control":false,"shift":false,"alt":false}})",
       "(Numpad 1) N", true},
      {R"({"label":"Intro","shortcutCommand":null})", "(" + na + ") Intro", false},
      {R"({"label":"Intro"})", "(" + na + ") Intro", false},
      // Damaged data reads as no shortcut, and as no label where the label is unreadable.
      {R"({"label":"Bad","shortcutCommand":"Space"})", "(" + na + ") Bad", false},
      {R"({"label":"Bad","shortcutCommand":{"logicalKeyId":"32","control":false,"shift":false,"alt":false}})", "(" + na + ") Bad", false},
      {R"({"label":"Bad","shortcutCommand":{"logicalKeyId":32,"control":false,"shift":false}})", "(" + na + ") Bad", false},
      {R"({"label":"Bad","shortcutCommand":{"logicalKeyId":32,"control":0,"shift":false,"alt":false}})", "(" + na + ") Bad", false},
      {R"({"label":5,"shortcutCommand":null})", "(" + na + ") ", false},
      {R"(["label"])", "(" + na + ") ", false},
      {"not json at all", "(" + na + ") ", false},
      {"", "(" + na + ") ", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BookmarkEmbed::formatTitle(c.data), c.title) << c.data;
    EXPECT_EQ(BookmarkEmbed::getShortcut(c.data).has_value(), c.hasShortcut) << c.data;
  }
}

// The extra member survives in toJson, so a shortcut can be written back without dropping members
// it does not know. The accessors still read the keyboard members from the same JSON.
TEST(BookmarkEmbed, ShortcutKeepsItsJsonAsItCame) {
  const Json stored = parse(
      R"({"type":"keyboardInput","logicalKeyId":49,"control":true,"shift":false,"alt":false,"extra":1})");
  const auto shortcut = BookmarkShortcut::fromJson(stored);
  ASSERT_TRUE(shortcut.has_value());
  EXPECT_EQ(shortcut->toJson(), stored);
  EXPECT_EQ(shortcut->logicalKeyId(), 49);
  EXPECT_TRUE(shortcut->control());
  EXPECT_EQ(shortcut->keyLabel(), "Control-1");
}
