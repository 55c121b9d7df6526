/*
 * Declares the remote prompter commands as BaseCommand subclasses, each a plain holder of public
 * fields. Every class reports a fixed CommandTypes value through type(), writes itself with
 * toJson() in a keyed form and with props() in a positional form, and offers a static fromJson()
 * that rebuilds it from the keyed form. Since fromJson() is static on each class, a reader has to
 * choose the class, by the type, before decoding. The fields are public and are set once by the
 * constructors.
 */
#pragma once
// The commands of the remote prompter protocol between a controller and its host.
#include "globals/models/base_command.h"

// Controller -> host: the document and options of the run.
class APP_EXPORT ClientRequestSetupCommand : public BaseCommand {
 public:
  // The texts are taken by value and moved into the fields, so a caller that passes temporaries
  // makes no extra copy.
  ClientRequestSetupCommand(QString universalDocument, qint64 editorCursorOffset, QString fullScreenMode,
                            QString voiceScroll)
      : universalDocument(std::move(universalDocument)), editorCursorOffset(editorCursorOffset),
        fullScreenMode(std::move(fullScreenMode)), voiceScroll(std::move(voiceScroll)) {}
  // The type is fixed for the class and never depends on the field values.
  CommandTypes type() const override { return CommandTypes::clientRequestSetup; }
  Json toJson() const override;
  Json props() const override;
  static ClientRequestSetupCommand fromJson(const Json& json);

  QString universalDocument;  // the document's JSON text
  // Written to JSON as a 64-bit integer and read back through integerMember.
  qint64 editorCursorOffset;
  QString fullScreenMode;  // held as text; the prompter decodes it
  QString voiceScroll;     // the voice-scroll settings' JSON text
};

// Host -> controller: the host's screen size.
class APP_EXPORT ServerResponseDimensionCommand : public BaseCommand {
 public:
  ServerResponseDimensionCommand(double deviceWidth, double deviceHeight)
      : deviceWidth(deviceWidth), deviceHeight(deviceHeight) {}
  CommandTypes type() const override { return CommandTypes::serverResponseDimension; }
  Json toJson() const override;
  Json props() const override;
  static ServerResponseDimensionCommand fromJson(const Json& json);

  double deviceWidth;
  double deviceHeight;
};

// Controller asks to switch to the script at scriptIndex; the response below carries an index as
// well.
class APP_EXPORT ClientRequestChangeScriptCommand : public BaseCommand {
 public:
  // explicit keeps a bare integer from turning into a command through an implicit conversion.
  explicit ClientRequestChangeScriptCommand(qint64 scriptIndex) : scriptIndex(scriptIndex) {}
  CommandTypes type() const override { return CommandTypes::clientRequestChangeScript; }
  Json toJson() const override;
  Json props() const override;
  static ClientRequestChangeScriptCommand fromJson(const Json& json);

  qint64 scriptIndex;
};

// Answers a change of script with the index and the set-up result, which stays as Json and is
// passed on without being split into fields.
class APP_EXPORT ServerResponseChangeScriptCommand : public BaseCommand {
 public:
  ServerResponseChangeScriptCommand(qint64 scriptIndex, Json setupScriptResult)
      : scriptIndex(scriptIndex), setupScriptResult(std::move(setupScriptResult)) {}
  CommandTypes type() const override { return CommandTypes::serverResponseChangeScript; }
  Json toJson() const override;
  Json props() const override;
  static ServerResponseChangeScriptCommand fromJson(const Json& json);

  qint64 scriptIndex;
  Json setupScriptResult;  // the set-up result map (an object)
};

// One event from the controller, named by a ClientEvents value and sent by that name.
class APP_EXPORT ClientEventCommand : public BaseCommand {
 public:
  explicit ClientEventCommand(ClientEvents clientEvent) : clientEvent(clientEvent) {}
  CommandTypes type() const override { return CommandTypes::clientEvent; }
  Json toJson() const override;
  Json props() const override;
  static ClientEventCommand fromJson(const Json& json);

  ClientEvents clientEvent;
};

// One event from the host, named by a ServerEvents value and sent by that name.
class APP_EXPORT ServerEventCommand : public BaseCommand {
 public:
  explicit ServerEventCommand(ServerEvents serverEvent) : serverEvent(serverEvent) {}
  CommandTypes type() const override { return CommandTypes::serverEvent; }
  Json toJson() const override;
  Json props() const override;
  static ServerEventCommand fromJson(const Json& json);

  ServerEvents serverEvent;
};

// Either way: one step of the voice-scroll exchange. Decoded only by its own fromJson.
class APP_EXPORT VoiceScrollEventCommand : public BaseCommand {
 public:
  // data defaults to an empty object, so an event sent without a payload still writes an object
  // under "data" rather than null.
  explicit VoiceScrollEventCommand(VoiceScrollEvents voiceScrollEvent, Json data = Json::object())
      : voiceScrollEvent(voiceScrollEvent), data(std::move(data)) {}
  CommandTypes type() const override { return CommandTypes::voiceScrollEvent; }
  Json toJson() const override;
  Json props() const override;
  static VoiceScrollEventCommand fromJson(const Json& json);

  VoiceScrollEvents voiceScrollEvent;
  Json data;  // an object with text keys
};
