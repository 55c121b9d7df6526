#pragma once
// The prompter's input registry: which action (and which index, for the two jumps that take one)
// each input command triggers. Insertion-ordered; commands are compared by value, and storing an
// equal command again replaces its entry in place, so the last registration wins.
#include <QHash>
#include <QList>
#include <optional>
#include <vector>
#include "app_export.h"
#include "globals/models/app_settings.h"
#include "globals/models/input_commands.h"

class APP_EXPORT InputRegistry {
 public:
  struct Entry {
    PrompterActions action = PrompterActions::unknown;
    std::optional<int> parameter;  // the bookmark or script index of a jump
    bool global = false;           // kept for the whole run; the others follow the script
    bool operator==(const Entry&) const = default;
  };
  struct Item {
    CommandPtr command;
    Entry entry;
  };

  void store(CommandPtr command, Entry entry);
  void removeNonGlobal();
  void clear();
  // Null when nothing matches.
  const Entry* find(const BaseCommand& command) const;
  const std::vector<Item>& items() const { return _items; }
  // The first keyboard command in registry order whose entry triggers action.
  std::optional<KeyboardInputCommand> firstKeyboardCommand(PrompterActions action) const;

  // What opening the prompter registers: one jump per script, then close.
  void registerGlobal(int scriptCount, const ActionAssignments& assignments);
  // What every script set-up registers in place of the previous script's entries: the bookmark
  // jumps (with their shortcuts, keyboard commands in JSON form or none), the assigned actions, close.
  void registerForScript(const QList<std::optional<Json>>& bookmarkShortcuts, const ActionAssignments& assignments);

  // The actions of a script set-up in registration order: a command assigned to several actions
  // triggers the one registered last.
  static const QList<PrompterActions>& scriptActionOrder();
  static CommandPtr panelCommand(PrompterActions action, std::optional<int> parameter = std::nullopt);
  static CommandPtr defaultCloseCommand() { return panelCommand(PrompterActions::close); }

 private:
  void _registerAssigned(const ActionAssignments& assignments, PrompterActions action, bool global);
  std::vector<Item> _items;
  QHash<CommandKey, size_t> _index;
};
