/*
 * Edits, reads and writes the list that pairs each prompter action with its input commands. The
 * add functions append one keyboard, gesture or media input unless an equal one is already listed
 * under that action, and they create the action's entry on first use. removeLike drops every input
 * equal to a given chip. readFile parses a saved file and merges repeats across spellings of one
 * action. It then passes the result through shownOnly, which keeps only the actions and input
 * kinds the settings screen shows and can report what it dropped.
 */
#include "modules/settings/models/action_assignment_edits.h"

#include <QMap>
#include <algorithm>
#include <stdexcept>

namespace {
// Appends an empty entry when the action is absent, so an add never fails for lack of one. The
// returned pointer is valid only until assignments is next changed.
QList<CommandPtr>* listOf(ActionAssignments& assignments, PrompterActions action) {
  for (auto& entry : assignments)
    if (entry.first == action) return &entry.second;
  assignments.append({action, {}});
  return &assignments.last().second;
}

// The new input is compared only with existing inputs of the same concrete type C, using same; on
// a match nothing is added and the result is false.
template <typename C, typename Same>
bool appendUnless(ActionAssignments& assignments, PrompterActions action, std::shared_ptr<const C> input, Same same) {
  QList<CommandPtr>& list = *listOf(assignments, action);
  for (const CommandPtr& c : list)
    if (const auto* existing = dynamic_cast<const C*>(c.get()); existing && same(*existing, *input)) return false;
  list.append(std::move(input));
  return true;
}
}  // namespace

void ActionAssignmentEdits::transferValues(const ActionAssignments& source, ActionAssignments& target) {
  target.clear();
  for (const auto& [action, commands] : source) {
    QList<CommandPtr> list;
    // Pointers are shared, not cloned: both lists refer to the same const commands.
    for (const CommandPtr& c : commands) list.append(c);
    target.append({action, list});
  }
}

bool ActionAssignmentEdits::isShownAction(PrompterActions action) {
  return AppSettings::actionAssignmentTitles().contains(action);
}

bool ActionAssignmentEdits::isShownInput(const BaseCommand& command) {
  const CommandTypes type = command.type();
  return type == CommandTypes::keyboardInput || type == CommandTypes::gestureInput || type == CommandTypes::mediaInput;
}

ActionAssignments ActionAssignmentEdits::shownOnly(const ActionAssignments& assignments, QStringList* dropped) {
  ActionAssignments out;
  for (const auto& [action, commands] : assignments) {
    if (!isShownAction(action)) {
      if (dropped) *dropped << QStringLiteral("action %1 with %2 inputs").arg(enumName(action)).arg(commands.size());
      continue;
    }
    QList<CommandPtr> kept;
    for (const CommandPtr& c : commands) {
      // Inputs of other kinds are dropped, but the action itself stays, even when its list ends up
      // empty.
      if (isShownInput(*c)) kept.append(c);
      else if (dropped) *dropped << QStringLiteral("%1 input of %2").arg(c->typeName(), enumName(action));
    }
    out.append({action, kept});
  }
  return out;
}

bool ActionAssignmentEdits::addKeyboard(ActionAssignments& assignments, PrompterActions action,
                                        const KeyboardInputCommand& input) {
  return appendUnless(assignments, action, std::make_shared<const KeyboardInputCommand>(input),
                      [](const KeyboardInputCommand& a, const KeyboardInputCommand& b) {
                        // Keyboard inputs count as equal by key label alone.
                        return a.getKeyLabel() == b.getKeyLabel();
                      });
}

bool ActionAssignmentEdits::addGesture(ActionAssignments& assignments, PrompterActions action, InputGestureTypes gesture) {
  return appendUnless(assignments, action, std::make_shared<const GestureInputCommand>(gesture),
                      [](const GestureInputCommand& a, const GestureInputCommand& b) { return a.gestureType == b.gestureType; });
}

bool ActionAssignmentEdits::addMedia(ActionAssignments& assignments, PrompterActions action, MediaEventTypes event) {
  return appendUnless(assignments, action, std::make_shared<const MediaInputCommand>(event),
                      [](const MediaInputCommand& a, const MediaInputCommand& b) { return a.mediaEventType == b.mediaEventType; });
}

int ActionAssignmentEdits::removeLike(ActionAssignments& assignments, PrompterActions action, const BaseCommand& chip) {
  auto entry = std::find_if(assignments.begin(), assignments.end(), [action](const auto& e) { return e.first == action; });
  if (entry == assignments.end()) return 0;
  QList<CommandPtr>& list = entry->second;
  // The count removed is 0 when the action has no entry, and can be more than 1 when a file held
  // repeats.
  const qsizetype before = list.size();
  list.removeIf([&chip](const CommandPtr& c) {
    // The type is checked first, so each static_cast below sees an object of the matching type.
    if (c->type() != chip.type()) return false;
    if (const auto* key = dynamic_cast<const KeyboardInputCommand*>(c.get()))
      return key->getKeyLabel() == static_cast<const KeyboardInputCommand&>(chip).getKeyLabel();
    if (const auto* gesture = dynamic_cast<const GestureInputCommand*>(c.get()))
      return gesture->gestureType == static_cast<const GestureInputCommand&>(chip).gestureType;
    if (const auto* media = dynamic_cast<const MediaInputCommand*>(c.get()))
      return media->mediaEventType == static_cast<const MediaInputCommand&>(chip).mediaEventType;
    return false;
  });
  return int(before - list.size());
}

QString ActionAssignmentEdits::chipLabel(const BaseCommand& command) {
  if (const auto* key = dynamic_cast<const KeyboardInputCommand*>(&command)) return key->getKeyLabel();
  // value returns an empty string for a gesture that has no title.
  if (const auto* gesture = dynamic_cast<const GestureInputCommand*>(&command))
    return AppSettings::gestureInputTitles().value(gesture->gestureType);
  if (const auto* media = dynamic_cast<const MediaInputCommand*>(&command))
    return AppSettings::mediaInputTitles().value(media->mediaEventType);
  return {};
}

QString ActionAssignmentEdits::actionTitle(PrompterActions action) {
  return AppSettings::actionAssignmentTitles().value(action);
}

QString ActionAssignmentEdits::fileText(const ActionAssignments& assignments) {
  return dumpJson(AppSettings::actionAssignmentsToJson(assignments));
}

ActionAssignments ActionAssignmentEdits::readFile(const QString& text, QStringList* dropped) {
  const Json json = parseJson(text);
  // A top-level array or scalar is refused with std::invalid_argument.
  if (!json.is_object()) throw std::invalid_argument("An action assignment file holds one JSON object");
  ActionAssignments read = AppSettings::actionAssignmentsFromJson(json);
  // Names that differ only in case are one action, their lists joined: what a later spelling
  // repeats of an earlier one is one chip, not two. (Repeats within one list stay, as written.)
  QMap<PrompterActions, qsizetype> firstListSize;
  // Records, for each action, the list length of the first key spelling in the file's iteration
  // order. For example, "play" with 2 inputs followed by "Play" with 3 gives 2: the first two
  // inputs stay untouched, and each of the other three is kept only if no kept input matches it.
  for (auto it = json.begin(); it != json.end(); ++it) {
    const auto action = enumTryFromName<PrompterActions>(fromStd(it.key()));
    if (action && !firstListSize.contains(*action)) firstListSize.insert(*action, qsizetype(it.value().size()));
  }
  for (auto& [action, commands] : read) {
    // An action missing from the map defaults to its full size, so all its commands are kept
    // without checks.
    QList<CommandPtr> kept = commands.mid(0, firstListSize.value(action, commands.size()));
    for (qsizetype i = kept.size(); i < commands.size(); ++i) {
      const CommandPtr& c = commands.at(i);
      const bool repeated =
          std::any_of(kept.begin(), kept.end(), [&c](const CommandPtr& k) { return k->toJson() == c->toJson(); });
      if (!repeated) kept.append(c);
    }
    commands = kept;
  }
  // The merge runs before filtering, so dropped entries are counted after repeats are removed.
  return shownOnly(read, dropped);
}
