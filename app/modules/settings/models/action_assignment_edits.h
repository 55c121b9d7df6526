#pragma once
// What the action-assignment sheet does to its copy of the assignments, without a window: copying,
// the adds and their duplicate checks, removing a chip, and reading and writing the assignment file.
#include <QString>
#include <QStringList>
#include "app_export.h"
#include "globals/models/app_settings.h"
#include "globals/models/input_commands.h"

class APP_EXPORT ActionAssignmentEdits {
 public:
  ActionAssignmentEdits() = delete;

  // Clears target, then puts a new list under each action of source, in order, with the same commands.
  static void transferValues(const ActionAssignments& source, ActionAssignments& target);

  // The actions that have a row of their own (the twelve with a title), and the input kinds a chip shows.
  static bool isShownAction(PrompterActions action);
  static bool isShownInput(const BaseCommand& command);
  // Only what the sheet can show; every action or input left out is named in dropped, one line each.
  static ActionAssignments shownOnly(const ActionAssignments& assignments, QStringList* dropped);

  // Each answers whether the input was appended: an action never holds two keyboard inputs of the
  // same label, two gestures of the same type or two of the same media event.
  static bool addKeyboard(ActionAssignments& assignments, PrompterActions action, const KeyboardInputCommand& input);
  static bool addGesture(ActionAssignments& assignments, PrompterActions action, InputGestureTypes gesture);
  static bool addMedia(ActionAssignments& assignments, PrompterActions action, MediaEventTypes event);
  // Removes every input of the action with the chip's kind and label; answers how many went.
  static int removeLike(ActionAssignments& assignments, PrompterActions action, const BaseCommand& chip);

  // A chip's text: the shortcut's label, the gesture's or the media event's title; empty for other kinds.
  static QString chipLabel(const BaseCommand& command);
  static QString actionTitle(PrompterActions action);

  // An assignment file is a few kilobytes; a larger one is refused unread.
  static constexpr qint64 maxFileBytes = 1024 * 1024;
  // The assignment file: one compact JSON object, an array of commands per action, in map order.
  static QString fileText(const ActionAssignments& assignments);
  // Throws on text that is not a JSON object of known actions and decodable commands.
  static ActionAssignments readFile(const QString& text, QStringList* dropped);
};
