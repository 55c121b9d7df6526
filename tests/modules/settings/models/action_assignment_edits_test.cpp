// The assignment sheet's edits and its file, without a window.
#include "modules/settings/models/action_assignment_edits.h"

#include <gtest/gtest.h>
#include "core/utils/logical_keys.h"
#include "support/test_support.h"
#include "translations/app_translations.h"

namespace {
using Edits = ActionAssignmentEdits;
using A = PrompterActions;

QStringList labelsOf(const ActionAssignments& assignments, A action) {
  QStringList out;
  for (const CommandPtr& c : AppSettings::commandsOf(assignments, action)) out << Edits::chipLabel(*c);
  return out;
}

// Runs readFile with no dropped-list and turns its thrown std::exception into the message text, so
// failures can be compared as plain strings. The text "no error" stands for a file that was read
// without throwing.
std::string errorOf(const QString& text) {
  try {
    Edits::readFile(text, nullptr);
  } catch (const std::exception& e) {
    return e.what();
  }
  return "no error";
}

// Each test starts in the en_US locale, so chip labels and error messages can be compared against
// English text.
class ActionAssignmentEditsTest : public ::testing::Test {
 protected:
  void SetUp() override { AppTranslations::setCurrentLocale(QLocale(QStringLiteral("en_US"))); }
};
}  // namespace

// The defaults are written as one JSON object with no whitespace. Actions appear in their order,
// and each command's fields come in a fixed order.
TEST_F(ActionAssignmentEditsTest, TheDefaultsAreWrittenInTheirOrderAsOneCompactObject) {
  const char* expected =
      R"({"close":[{"type":"keyboardInput","logicalKeyId":4294967323,"control":false,"shift":false,"alt":false}],)"
      R"("togglePause":[{"type":"keyboardInput","logicalKeyId":32,"control":false,"shift":false,"alt":false},)"
      R"({"type":"gestureInput","gestureType":"tap"},{"type":"mediaInput","mediaEventType":"eventPlayPause"}],)"
      R"("scrollUp":[{"type":"keyboardInput","logicalKeyId":4294968068,"control":false,"shift":false,"alt":false},)"
      R"({"type":"gestureInput","gestureType":"gestureUp"},{"type":"gestureInput","gestureType":"scrollWheelUp"},)"
      R"({"type":"mediaInput","mediaEventType":"eventVolumeUp"}],)"
      R"("scrollDown":[{"type":"keyboardInput","logicalKeyId":4294968065,"control":false,"shift":false,"alt":false},)"
      R"({"type":"gestureInput","gestureType":"gestureDown"},{"type":"gestureInput","gestureType":"scrollWheelDown"},)"
      R"({"type":"mediaInput","mediaEventType":"eventVolumeDown"}],)"
      R"("skipUp":[{"type":"keyboardInput","logicalKeyId":4294968068,"control":false,"shift":true,"alt":false},)"
      R"({"type":"mediaInput","mediaEventType":"eventNext"}],)"
      R"("skipDown":[{"type":"keyboardInput","logicalKeyId":4294968065,"control":false,"shift":true,"alt":false},)"
      R"({"type":"mediaInput","mediaEventType":"eventPrevious"}],)"
      R"("toStart":[{"type":"keyboardInput","logicalKeyId":4294968068,"control":false,"shift":false,"alt":true}],)"
      R"("toEnd":[{"type":"keyboardInput","logicalKeyId":4294968065,"control":false,"shift":false,"alt":true}],)"
      R"("previousBookmark":[{"type":"keyboardInput","logicalKeyId":4294968066,"control":false,"shift":true,"alt":false}],)"
      R"("nextBookmark":[{"type":"keyboardInput","logicalKeyId":4294968067,"control":false,"shift":true,"alt":false}],)"
      R"("previousScript":[{"type":"keyboardInput","logicalKeyId":4294968066,"control":false,"shift":false,"alt":true}],)"
      R"("nextScript":[{"type":"keyboardInput","logicalKeyId":4294968067,"control":false,"shift":false,"alt":true}]})";
  const QString text = Edits::fileText(AppSettings::defaultActionAssignments());
  EXPECT_EQ(text.toStdString(), expected);
  // Read back, it is the same map: the same actions in the same order with equal commands.
  const ActionAssignments back = Edits::readFile(text, nullptr);
  // Writing what was read gives the same text again, which shows that reading keeps the order of
  // actions and commands and every field.
  EXPECT_EQ(Edits::fileText(back), text);
  // Reading back keeps the three togglePause inputs as three chips, in file order.
  EXPECT_EQ(labelsOf(back, A::togglePause), (QStringList{"Space", "Left Click / Tap", "Play / Pause"}));
}

TEST_F(ActionAssignmentEditsTest, NamesAreReadWithoutRegardToCaseAndAbsentActionsHaveNoInputs) {
  // Action names, command types and enum values are all written in mixed case here, and all of
  // them are still recognised.
  const ActionAssignments read = Edits::readFile(
      R"({"CLOSE":[{"type":"KEYBOARDINPUT","logicalKeyId":4294967323,"control":false,"shift":false,"alt":false}],)"
      R"("TogglePause":[{"type":"GestureInput","gestureType":"SECONDARYTAP"},{"type":"mediainput","mediaEventType":"EVENTNEXT"}]})",
      nullptr);
  // Only the two actions named in the file get entries, and read[0] being close shows that file
  // order is kept.
  ASSERT_EQ(read.size(), 2);
  EXPECT_EQ(read[0].first, A::close);
  EXPECT_EQ(labelsOf(read, A::close), QStringList{"Escape"});
  EXPECT_EQ(labelsOf(read, A::togglePause), (QStringList{"Right Click", "Next"}));
  EXPECT_TRUE(AppSettings::commandsOf(read, A::scrollUp).isEmpty());

  // An action with an empty input list is still kept as an entry of its own.
  const ActionAssignments onlyClose = Edits::readFile(R"({"close":[]})", nullptr);
  ASSERT_EQ(onlyClose.size(), 1);
  EXPECT_EQ(onlyClose[0].first, A::close);
}

TEST_F(ActionAssignmentEditsTest, AFileThatCannotBeReadNamesWhy) {
  // An unknown action is named in the message. An unknown type and a voiceScrollEvent input both
  // give the same generic text.
  EXPECT_EQ(errorOf(R"({"jumpAround":[]})"), "Unsupported prompterAction: jumpAround");
  EXPECT_EQ(errorOf(R"({"close":[{"type":"teleport"}]})"), "unsupported CommandType");
  EXPECT_EQ(errorOf(R"({"close":[{"type":"voiceScrollEvent","voiceScrollEvent":"unknown","data":{}}]})"),
            "unsupported CommandType");
  // A top-level array, a field of the wrong JSON type and a truncated object all throw; only the
  // fact of failure is checked, not the message.
  EXPECT_NE(errorOf(R"([1, 2])"), "no error");
  EXPECT_NE(errorOf(R"({"close":[{"type":"keyboardInput","logicalKeyId":"32"}]})"), "no error");
  EXPECT_NE(errorOf(R"({"close": )"), "no error");
}

TEST_F(ActionAssignmentEditsTest, WhatTheSheetCannotShowIsLeftOutAndNamed) {
  QStringList dropped;
  // This file holds parameter actions, an unknown action, and panelInput and clientEvent inputs.
  // The sheet keeps none of these, and each one is reported in the dropped list.
  const ActionAssignments read = Edits::readFile(
      R"({"toBookmarkWithParameter":[{"type":"keyboardInput","logicalKeyId":49,"control":false,"shift":false,"alt":false}],)"
      R"("close":[{"type":"panelInput","prompterAction":"close","parameter":null},)"
      R"({"type":"mediaInput","mediaEventType":"eventPlayPause"},{"type":"clientEvent","clientEvent":"prompterReady"}],)"
      R"("unknown":[],"toScriptWithParameter":[]})",
      &dropped);
  // Of close's three inputs only the media one survives, so close is the one entry left.
  ASSERT_EQ(read.size(), 1);
  EXPECT_EQ(labelsOf(read, A::close), QStringList{"Play / Pause"});
  // The dropped lines follow file order. An action reads "action <name> with <n> inputs", counting
  // its inputs even when there are none; an input reads "<type> input of <action>".
  EXPECT_EQ(dropped, (QStringList{"action toBookmarkWithParameter with 1 inputs", "panelInput input of close",
                                  "clientEvent input of close", "action unknown with 0 inputs",
                                  "action toScriptWithParameter with 0 inputs"}));
}

TEST_F(ActionAssignmentEditsTest, AnActionNeverHoldsTheSameInputTwice) {
  ActionAssignments a = AppSettings::defaultActionAssignments();
  const KeyboardInputCommand space(LogicalKeyIds::space);
  // what labels a case in the failure output, add performs the edit and returns whether it changed
  // anything, and added is the expected result.
  struct Case {
    const char* what;
    std::function<bool()> add;
    bool added;
  };
  // The cases run in order against the one map a, so each later case sees what the earlier ones
  // added.
  const Case cases[] = {
      {"Space again on togglePause", [&] { return Edits::addKeyboard(a, A::togglePause, space); }, false},
      {"Space on scrollUp, though togglePause has it", [&] { return Edits::addKeyboard(a, A::scrollUp, space); }, true},
      {"Shift-Space on togglePause", [&] { return Edits::addKeyboard(a, A::togglePause, KeyboardInputCommand(32, false, true)); }, true},
      {"tap again on togglePause", [&] { return Edits::addGesture(a, A::togglePause, InputGestureTypes::tap); }, false},
      {"right click on togglePause", [&] { return Edits::addGesture(a, A::togglePause, InputGestureTypes::secondaryTap); }, true},
      {"Next again on skipUp", [&] { return Edits::addMedia(a, A::skipUp, MediaEventTypes::eventNext); }, false},
      {"Next on close", [&] { return Edits::addMedia(a, A::close, MediaEventTypes::eventNext); }, true},
  };
  // A false result means the action already held an equal input. Equality is checked per action,
  // and modifiers count: Shift-Space is not Space.
  for (const Case& c : cases) EXPECT_EQ(c.add(), c.added) << c.what;
  // Accepted inputs are appended in the order they were added, and refused ones leave no trace.
  EXPECT_EQ(labelsOf(a, A::togglePause),
            (QStringList{"Space", "Left Click / Tap", "Play / Pause", "Shift-Space", "Right Click"}));
  EXPECT_EQ(labelsOf(a, A::scrollUp).last(), "Space");
}

TEST_F(ActionAssignmentEditsTest, RemovingAChipRemovesEveryInputOfItsKindAndLabel) {
  ActionAssignments a = Edits::readFile(
      R"({"togglePause":[{"type":"keyboardInput","logicalKeyId":32,"control":false,"shift":false,"alt":false},)"
      R"({"type":"gestureInput","gestureType":"tap"},)"
      R"({"type":"keyboardInput","logicalKeyId":32,"control":false,"shift":false,"alt":false},)"
      R"({"type":"keyboardInput","logicalKeyId":32,"control":false,"shift":true,"alt":false},)"
      R"({"type":"mediaInput","mediaEventType":"eventNext"},{"type":"mediaInput","mediaEventType":"eventNext"}]})",
      nullptr);
  // Both plain Space inputs go, so the count is 2; Shift-Space does not match and stays.
  EXPECT_EQ(Edits::removeLike(a, A::togglePause, KeyboardInputCommand(32)), 2);
  EXPECT_EQ(Edits::removeLike(a, A::togglePause, MediaInputCommand(MediaEventTypes::eventNext)), 2);
  EXPECT_EQ(Edits::removeLike(a, A::scrollUp, GestureInputCommand(InputGestureTypes::tap)), 0);
  EXPECT_EQ(labelsOf(a, A::togglePause), (QStringList{"Left Click / Tap", "Shift-Space"}));
  EXPECT_EQ(a.size(), 1);  // removing from an action without a row adds none
}

TEST_F(ActionAssignmentEditsTest, CopiesAreNewListsInTheSameOrder) {
  const ActionAssignments source = AppSettings::defaultActionAssignments();
  ActionAssignments target = Edits::readFile(R"({"nextScript":[],"close":[]})", nullptr);
  // The target's own nextScript and close lists are replaced by the source's content and order, as
  // the equal file texts show.
  Edits::transferValues(source, target);
  EXPECT_EQ(Edits::fileText(target), Edits::fileText(source));
  // Adding to the target afterwards leaves the source's close list at one input, so the two maps
  // share no lists.
  Edits::addMedia(target, A::close, MediaEventTypes::eventNext);
  EXPECT_EQ(AppSettings::commandsOf(source, A::close).size(), 1);
}
