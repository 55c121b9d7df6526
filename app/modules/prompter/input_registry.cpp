/*
 * Registrations live in a vector in insertion order, with a hash mapping each command to its
 * position in that vector. store either overwrites an existing entry in place or appends a new
 * one. removeNonGlobal rebuilds both structures because the kept items move. registerGlobal adds
 * entries that outlive script changes, and registerForScript drops the non-global ones before
 * adding its own.
 */
#include "modules/prompter/input_registry.h"

void InputRegistry::store(CommandPtr command, Entry entry) {
  // Null commands are ignored.
  if (!command) return;
  const CommandKey key{command};
  const auto it = _index.constFind(key);
  if (it != _index.constEnd()) {
    // Replacing keeps the first slot: a command stored for scrollDown and then for scrollUp stays
    // where it was first put but triggers scrollUp.
    _items[*it].entry = entry;
    return;
  }
  _index.insert(key, _items.size());
  _items.push_back({std::move(command), entry});
}

void InputRegistry::removeNonGlobal() {
  std::vector<Item> kept;
  kept.reserve(_items.size());
  for (Item& item : _items)
    if (item.entry.global) kept.push_back(std::move(item));
  _items = std::move(kept);
  _index.clear();
  // Positions are reindexed because the kept items have shifted down.
  for (size_t i = 0; i < _items.size(); ++i) _index.insert(CommandKey{_items[i].command}, i);
}

void InputRegistry::clear() {
  _items.clear();
  _index.clear();
}

const InputRegistry::Entry* InputRegistry::find(const BaseCommand& command) const {
  // A non-owning pointer serves as the lookup key.
  const CommandKey key{CommandPtr(CommandPtr(), &command)};
  const auto it = _index.constFind(key);
  return it == _index.constEnd() ? nullptr : &_items[*it].entry;
}

std::optional<KeyboardInputCommand> InputRegistry::firstKeyboardCommand(PrompterActions action) const {
  for (const Item& item : _items)
    if (item.entry.action == action && item.command->type() == CommandTypes::keyboardInput)
      return static_cast<const KeyboardInputCommand&>(*item.command);
  return std::nullopt;
}

CommandPtr InputRegistry::panelCommand(PrompterActions action, std::optional<int> parameter) {
  std::optional<Json> list;
  // A parameter of 2 becomes [2], the one-element form decodeRemoteInputCommand accepts.
  if (parameter) list = Json::array({*parameter});
  return std::make_shared<PanelInputCommand>(action, std::move(list));
}

const QList<PrompterActions>& InputRegistry::scriptActionOrder() {
  using A = PrompterActions;
  static const QList<A> order = {A::previousBookmark, A::nextBookmark, A::toEnd,      A::toStart,
                                 A::previousScript,   A::nextScript,   A::skipDown,   A::skipUp,
                                 A::scrollDown,       A::scrollUp,     A::togglePause};
  return order;
}

void InputRegistry::_registerAssigned(const ActionAssignments& assignments, PrompterActions action, bool global) {
  const Entry entry{action, std::nullopt, global};
  for (const CommandPtr& command : AppSettings::commandsOf(assignments, action)) store(command, entry);
  // Every assigned action also answers to its own panel command.
  store(panelCommand(action), entry);
}

void InputRegistry::registerGlobal(int scriptCount, const ActionAssignments& assignments) {
  for (int i = 0; i < scriptCount; ++i)
    store(panelCommand(PrompterActions::toScriptWithParameter, i), {PrompterActions::toScriptWithParameter, i, true});
  _registerAssigned(assignments, PrompterActions::close, true);
}

void InputRegistry::registerForScript(const QList<std::optional<Json>>& bookmarkShortcuts,
                                      const ActionAssignments& assignments) {
  removeNonGlobal();
  for (int i = 0; i < bookmarkShortcuts.size(); ++i) {
    const Entry entry{PrompterActions::toBookmarkWithParameter, i, false};
    if (const std::optional<Json>& shortcut = bookmarkShortcuts.at(i)) {
      // A shortcut that does not read as a keyboard command (a hand-edited file) is no key at all.
      try {
        store(std::make_shared<KeyboardInputCommand>(KeyboardInputCommand::fromJson(*shortcut)), entry);
      } catch (const std::exception&) {
      }
    }
    // The panel jump is stored for every bookmark, whether or not it has a shortcut.
    store(panelCommand(PrompterActions::toBookmarkWithParameter, i), entry);
  }
  for (PrompterActions action : scriptActionOrder()) _registerAssigned(assignments, action, false);
  // Registered last, close wins for any command that is also assigned to a script action.
  _registerAssigned(assignments, PrompterActions::close, true);
}
