#pragma once
// The four input commands: what keys, pointer gestures, media keys and on-screen panels produce.
#include <QKeyEvent>
#include <optional>
#include "globals/models/base_command.h"

class APP_EXPORT KeyboardInputCommand : public BaseCommand {
 public:
  KeyboardInputCommand(qint64 logicalKeyId, bool control = false, bool shift = false, bool alt = false)
      : logicalKeyId(logicalKeyId), control(control), shift(shift), alt(alt) {}
  // The key of the event and whether a Control, Shift or Alt key is held; Meta (Command on a Mac
  // keyboard) and the locks are not recorded.
  static KeyboardInputCommand fromKeyEvent(const QKeyEvent& event);
  // Whether the Control key itself is held. On a Mac keyboard Qt reports Command as Control and
  // Control as Meta unless Qt::AA_MacDontSwapCtrlAndMeta is set; macKeyboard says whether to undo that.
  static bool controlHeld(Qt::KeyboardModifiers modifiers, bool macKeyboard = isMacKeyboard());
  static bool isMacKeyboard();

  CommandTypes type() const override { return CommandTypes::keyboardInput; }
  Json toJson() const override;
  Json props() const override;
  static KeyboardInputCommand fromJson(const Json& json);

  // "Control", "Shift", "Alt" (those held) and the key's label, joined by "-".
  QString getKeyLabel() const;
  static QString fixKeyLabel(const QString& label);

  qint64 logicalKeyId;
  bool control;
  bool shift;
  bool alt;
};

class APP_EXPORT GestureInputCommand : public BaseCommand {
 public:
  explicit GestureInputCommand(InputGestureTypes gestureType) : gestureType(gestureType) {}
  CommandTypes type() const override { return CommandTypes::gestureInput; }
  Json toJson() const override;
  Json props() const override;
  static GestureInputCommand fromJson(const Json& json);

  InputGestureTypes gestureType;
};

class APP_EXPORT MediaInputCommand : public BaseCommand {
 public:
  explicit MediaInputCommand(MediaEventTypes mediaEventType) : mediaEventType(mediaEventType) {}
  CommandTypes type() const override { return CommandTypes::mediaInput; }
  Json toJson() const override;
  Json props() const override;
  static MediaInputCommand fromJson(const Json& json);

  MediaEventTypes mediaEventType;
};

class APP_EXPORT PanelInputCommand : public BaseCommand {
 public:
  // parameter: a JSON array (for the two actions that take an index), or none.
  explicit PanelInputCommand(PrompterActions prompterAction, std::optional<Json> parameter = std::nullopt)
      : prompterAction(prompterAction), parameter(std::move(parameter)) {}
  CommandTypes type() const override { return CommandTypes::panelInput; }
  Json toJson() const override;
  Json props() const override;
  static PanelInputCommand fromJson(const Json& json);

  PrompterActions prompterAction;
  std::optional<Json> parameter;
};
