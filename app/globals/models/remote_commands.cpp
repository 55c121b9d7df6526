/*
 * Turns each remote command into JSON in two shapes and reads the keyed shape back. toJson()
 * builds an object that starts from head(), which holds the command's type name, and adds each
 * field under its own name; props() gives the same values as a bare array in constructor order,
 * with no type and no keys. fromJson() rebuilds a command from the keyed object through
 * textMember, integerMember, realMember and objectMember. Texts pass through toStd, integers are
 * widened to std::int64_t, and events travel as their enum names.
 */
#include "globals/models/remote_commands.h"

namespace {
// Shared start of every toJson(): an object holding only the type name, to which the caller then
// adds its own fields.
Json head(const BaseCommand& c) {
  Json j = Json::object();
  j["type"] = toStd(c.typeName());
  return j;
}
}  // namespace

Json ClientRequestSetupCommand::toJson() const {
  Json j = head(*this);
  j["universalDocument"] = toStd(universalDocument);
  // The qint64 is cast to std::int64_t so it is stored as a signed integer of fixed width.
  j["editorCursorOffset"] = static_cast<std::int64_t>(editorCursorOffset);
  j["fullScreenMode"] = toStd(fullScreenMode);
  j["voiceScroll"] = toStd(voiceScroll);
  return j;
}
Json ClientRequestSetupCommand::props() const {
  // Same values as toJson() but positional: universalDocument, editorCursorOffset, fullScreenMode,
  // voiceScroll, the constructor's argument order.
  return Json::array({toStd(universalDocument), static_cast<std::int64_t>(editorCursorOffset), toStd(fullScreenMode),
                      toStd(voiceScroll)});
}
ClientRequestSetupCommand ClientRequestSetupCommand::fromJson(const Json& json) {
  // Members are looked up by name, so the order of keys in the incoming object does not matter.
  return ClientRequestSetupCommand(textMember(json, "universalDocument"), integerMember(json, "editorCursorOffset"),
                                   textMember(json, "fullScreenMode"), textMember(json, "voiceScroll"));
}

// nlohmann writes a whole double as "1920.0", which keeps the fraction part peers expect.
Json ServerResponseDimensionCommand::toJson() const {
  Json j = head(*this);
  j["deviceWidth"] = deviceWidth;
  j["deviceHeight"] = deviceHeight;
  return j;
}
Json ServerResponseDimensionCommand::props() const { return Json::array({deviceWidth, deviceHeight}); }
ServerResponseDimensionCommand ServerResponseDimensionCommand::fromJson(const Json& json) {
  return ServerResponseDimensionCommand(realMember(json, "deviceWidth"), realMember(json, "deviceHeight"));
}

Json ClientRequestChangeScriptCommand::toJson() const {
  Json j = head(*this);
  j["scriptIndex"] = static_cast<std::int64_t>(scriptIndex);
  return j;
}
Json ClientRequestChangeScriptCommand::props() const { return Json::array({static_cast<std::int64_t>(scriptIndex)}); }
ClientRequestChangeScriptCommand ClientRequestChangeScriptCommand::fromJson(const Json& json) {
  return ClientRequestChangeScriptCommand(integerMember(json, "scriptIndex"));
}

Json ServerResponseChangeScriptCommand::toJson() const {
  Json j = head(*this);
  j["scriptIndex"] = static_cast<std::int64_t>(scriptIndex);
  j["setupScriptResult"] = setupScriptResult;
  return j;
}
Json ServerResponseChangeScriptCommand::props() const {
  return Json::array({static_cast<std::int64_t>(scriptIndex), setupScriptResult});
}
ServerResponseChangeScriptCommand ServerResponseChangeScriptCommand::fromJson(const Json& json) {
  // Read into a local first so that scriptIndex is read before setupScriptResult; as two arguments
  // of one call, the order of the reads would be unspecified.
  const qint64 index = integerMember(json, "scriptIndex");
  return ServerResponseChangeScriptCommand(index, objectMember(json, "setupScriptResult"));
}

Json ClientEventCommand::toJson() const {
  Json j = head(*this);
  // The event goes out by its name, not its number, and comes back through enumFromName in
  // fromJson().
  j["clientEvent"] = toStd(enumName(clientEvent));
  return j;
}
Json ClientEventCommand::props() const { return Json::array({toStd(enumName(clientEvent))}); }
ClientEventCommand ClientEventCommand::fromJson(const Json& json) {
  return ClientEventCommand(enumFromName<ClientEvents>(textMember(json, "clientEvent")));
}

Json ServerEventCommand::toJson() const {
  Json j = head(*this);
  j["serverEvent"] = toStd(enumName(serverEvent));
  return j;
}
Json ServerEventCommand::props() const { return Json::array({toStd(enumName(serverEvent))}); }
ServerEventCommand ServerEventCommand::fromJson(const Json& json) {
  return ServerEventCommand(enumFromName<ServerEvents>(textMember(json, "serverEvent")));
}

Json VoiceScrollEventCommand::toJson() const {
  Json j = head(*this);
  j["voiceScrollEvent"] = toStd(enumName(voiceScrollEvent));
  // data is put into the object as it stands, so whatever keys the sender gave it arrive
  // unchanged.
  j["data"] = data;
  return j;
}
Json VoiceScrollEventCommand::props() const { return Json::array({toStd(enumName(voiceScrollEvent)), data}); }
VoiceScrollEventCommand VoiceScrollEventCommand::fromJson(const Json& json) {
  // As above, the event name is read before data, an order that function arguments alone would not
  // fix.
  const VoiceScrollEvents event = enumFromName<VoiceScrollEvents>(textMember(json, "voiceScrollEvent"));
  return VoiceScrollEventCommand(event, objectMember(json, "data"));
}
