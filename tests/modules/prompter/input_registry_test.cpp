/*
 * Checks how InputRegistry turns keyboard, gesture, media and panel commands into actions. Each
 * registry is built from action assignments, and sometimes bookmark shortcuts, by calling
 * registerGlobal and then registerForScript, the order scriptRegistry keeps. Lookups go through
 * find and compare the entry's action, parameter and global flag. The cases cover the default map,
 * which of two claims on one input wins, one script's entries replacing the previous script's, and
 * a bookmark shortcut that is no keyboard command.
 */
#include <gtest/gtest.h>
#include "core/utils/logical_keys.h"
#include "modules/prompter/input_registry.h"

namespace {
using A = PrompterActions;
using namespace LogicalKeyIds;

// Modifiers come in the order control, shift, alt: key(arrowUp, false, true) is Shift-Arrow Up and
// key(arrowUp, false, false, true) is Alt-Arrow Up.
CommandPtr key(qint64 id, bool control = false, bool shift = false, bool alt = false) {
  return std::make_shared<KeyboardInputCommand>(id, control, shift, alt);
}
CommandPtr gesture(InputGestureTypes t) { return std::make_shared<GestureInputCommand>(t); }
CommandPtr media(MediaEventTypes t) { return std::make_shared<MediaInputCommand>(t); }

// Reduces a lookup to its action, or nullopt when no entry matches, so one EXPECT_EQ covers both
// outcomes.
std::optional<A> actionOf(const InputRegistry& registry, const CommandPtr& command) {
  const InputRegistry::Entry* entry = registry.find(*command);
  return entry ? std::optional<A>(entry->action) : std::nullopt;
}

// With the default of 2 scripts, the script jump entries carry indices 0 and 1 and no others, as
// the first test checks.
InputRegistry scriptRegistry(const ActionAssignments& assignments, const QList<std::optional<Json>>& bookmarks = {},
                             int scripts = 2) {
  InputRegistry registry;
  registry.registerGlobal(scripts, assignments);
  registry.registerForScript(bookmarks, assignments);
  return registry;
}
}  // namespace

TEST(InputRegistry, DefaultAssignmentsMapEachInputToItsAction) {
  const InputRegistry registry = scriptRegistry(AppSettings::defaultActionAssignments());
  const std::pair<CommandPtr, A> table[] = {
      {key(escape), A::close},
      {key(space), A::togglePause},
      {gesture(InputGestureTypes::tap), A::togglePause},
      {media(MediaEventTypes::eventPlayPause), A::togglePause},
      {key(arrowUp), A::scrollUp},
      {gesture(InputGestureTypes::scrollWheelUp), A::scrollUp},
      {media(MediaEventTypes::eventVolumeUp), A::scrollUp},
      {key(arrowDown), A::scrollDown},
      {gesture(InputGestureTypes::gestureDown), A::scrollDown},
      {key(arrowUp, false, true), A::skipUp},
      {media(MediaEventTypes::eventNext), A::skipUp},
      {key(arrowDown, false, true), A::skipDown},
      {key(arrowUp, false, false, true), A::toStart},
      {key(arrowDown, false, false, true), A::toEnd},
      {key(arrowLeft, false, true), A::previousBookmark},
      {key(arrowRight, false, true), A::nextBookmark},
      {key(arrowLeft, false, false, true), A::previousScript},
      {key(arrowRight, false, false, true), A::nextScript},
      {InputRegistry::panelCommand(A::scrollUp), A::scrollUp},
      {InputRegistry::defaultCloseCommand(), A::close},
  };
  // The command's JSON text is streamed into the failure message, so a failing row shows which
  // input it was.
  for (const auto& [command, action] : table) EXPECT_EQ(actionOf(registry, command), action) << command->toJsonText().toStdString();
  // Control-Arrow Up is no assigned key; a panel jump carries its registered index.
  EXPECT_EQ(actionOf(registry, key(arrowUp, true)), std::nullopt);
  // Index 1 is the last of the two scripts; index 2 is one past the end and has no entry.
  const InputRegistry::Entry* toScript1 = registry.find(*InputRegistry::panelCommand(A::toScriptWithParameter, 1));
  ASSERT_NE(toScript1, nullptr);
  EXPECT_EQ(toScript1->parameter, 1);
  // Script jumps come from registerGlobal, which marks its entries as global.
  EXPECT_TRUE(toScript1->global);
  EXPECT_EQ(registry.find(*InputRegistry::panelCommand(A::toScriptWithParameter, 2)), nullptr);
}

TEST(InputRegistry, TheActionRegisteredLastWinsAndBookmarksYieldToActions) {
  ActionAssignments assignments = AppSettings::defaultActionAssignments();
  // Space on both togglePause and close; Alt-Arrow Up (toStart) also a bookmark's shortcut.
  for (auto& [action, commands] : assignments)
    if (action == A::close) commands.append(key(space));
  const Json altUp = key(arrowUp, false, false, true)->toJson();
  const Json ctrlB = key('B', true)->toJson();
  // Three bookmarks, the middle one without a shortcut; Ctrl-B belongs to the bookmark at position
  // 2, which counts the empty one.
  const InputRegistry registry = scriptRegistry(assignments, {altUp, std::nullopt, ctrlB});
  EXPECT_EQ(actionOf(registry, key(space)), A::close);
  // Bookmark 0's Alt-Arrow Up yields to toStart.
  EXPECT_EQ(actionOf(registry, key(arrowUp, false, false, true)), A::toStart);
  const InputRegistry::Entry* ctrlBEntry = registry.find(*key('B', true));
  ASSERT_NE(ctrlBEntry, nullptr);
  EXPECT_EQ(ctrlBEntry->action, A::toBookmarkWithParameter);
  EXPECT_EQ(ctrlBEntry->parameter, 2);
  // Every bookmark gets a panel jump carrying its position, including the middle one that has no
  // shortcut.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(registry.find(*InputRegistry::panelCommand(A::toBookmarkWithParameter, i))->parameter, i);
  // The tooltip key is the first keyboard command in order: the close key Escape comes before Space.
  EXPECT_EQ(registry.firstKeyboardCommand(A::close)->logicalKeyId, escape);
  // Only Ctrl-B remains as a keyboard command for bookmark jumps, because bookmark 0's key went to
  // toStart.
  EXPECT_EQ(registry.firstKeyboardCommand(A::toBookmarkWithParameter)->logicalKeyId, 'B');
}

TEST(InputRegistry, EachScriptReplacesThePreviousScriptsEntries) {
  const ActionAssignments assignments = AppSettings::defaultActionAssignments();
  InputRegistry registry = scriptRegistry(assignments, {key('K')->toJson(), std::nullopt});
  EXPECT_EQ(actionOf(registry, key('K')), A::toBookmarkWithParameter);
  // A second script with no bookmarks removes the first script's shortcut and panel jumps but
  // keeps the global and assigned entries.
  registry.registerForScript({}, assignments);
  EXPECT_EQ(registry.find(*key('K')), nullptr);
  EXPECT_EQ(registry.find(*InputRegistry::panelCommand(A::toBookmarkWithParameter, 0)), nullptr);
  EXPECT_EQ(actionOf(registry, key(space)), A::togglePause);
  EXPECT_EQ(actionOf(registry, InputRegistry::panelCommand(A::toScriptWithParameter, 0)), A::toScriptWithParameter);
  // Storing an equal command again keeps one entry in its place.
  const size_t count = registry.items().size();
  registry.registerForScript({}, assignments);
  EXPECT_EQ(registry.items().size(), count);
  // Re-registering leaves the global script jumps at the front of the items.
  EXPECT_EQ(registry.items().front().entry.action, A::toScriptWithParameter);

  // Before any script, only the script jumps and close answer.
  InputRegistry onlyGlobal;
  onlyGlobal.registerGlobal(3, assignments);
  EXPECT_EQ(actionOf(onlyGlobal, key(escape)), A::close);
  EXPECT_EQ(onlyGlobal.find(*key(space)), nullptr);
  // With three scripts there is one jump entry per script, plus two further entries.
  EXPECT_EQ(onlyGlobal.items().size(), 3u + 2u);
}

TEST(InputRegistry, AShortcutThatIsNoKeyboardCommandRegistersNoKey) {
  // logicalKeyId is a string here, not a number, so no key entry comes of it; the bookmark's panel
  // jump at index 0 is still registered.
  const InputRegistry registry =
      scriptRegistry(AppSettings::defaultActionAssignments(), {Json{{"type", "keyboardInput"}, {"logicalKeyId", "x"}}});
  EXPECT_EQ(actionOf(registry, InputRegistry::panelCommand(A::toBookmarkWithParameter, 0)), A::toBookmarkWithParameter);
}
