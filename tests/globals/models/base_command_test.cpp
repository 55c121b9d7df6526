/*
 * Tests the command hierarchy's JSON form and identity. Each concrete command writes a fixed text
 * and decodes back through BaseCommand::fromJson to an equal object with the same hash; type and
 * shape errors give fixed messages. Further tests cover case-blind enum names with fallbacks for
 * unknown ones, CommandKey as a key in both QHash and std::unordered_map, and order-blind
 * comparison of JSON objects inside commands. The KeyboardInputCommand tests cover key labels,
 * building a command from a QKeyEvent, and which reported modifier counts as Control on Mac and
 * other keyboards.
 */
#include "globals/models/base_command.h"

#include <gtest/gtest.h>
#include <QHash>
#include <unordered_map>
#include "core/utils/logical_keys.h"
#include "globals/models/input_commands.h"
#include "globals/models/remote_commands.h"

namespace {
// One round-trip case: a label for SCOPED_TRACE, the command built in code, and the exact text it
// must write.
struct JsonCase {
  const char* name;
  CommandPtr command;
  const char* json;
};

// Builds one case per command kind, with keyboard and panel input appearing twice to cover
// modifiers and a parameter. The dimension case shows an integer width written as 1920.0. The
// setup case carries its document and voice settings as JSON strings, not nested objects.
std::vector<JsonCase> jsonCases() {
  return {
      {"keyboard", std::make_shared<KeyboardInputCommand>(32),
       R"({"type":"keyboardInput","logicalKeyId":32,"control":false,"shift":false,"alt":false})"},
      {"keyboardModifiers", std::make_shared<KeyboardInputCommand>(LogicalKeyIds::escape, true, true, true),
       R"({"type":"keyboardInput","logicalKeyId":4294967323,"control":true,"shift":true,"alt":true})"},
      {"gesture", std::make_shared<GestureInputCommand>(InputGestureTypes::scrollWheelDown),
       R"({"type":"gestureInput","gestureType":"scrollWheelDown"})"},
      {"media", std::make_shared<MediaInputCommand>(MediaEventTypes::eventVolumeUp),
       R"({"type":"mediaInput","mediaEventType":"eventVolumeUp"})"},
      {"panelNoParameter", std::make_shared<PanelInputCommand>(PrompterActions::close),
       R"({"type":"panelInput","prompterAction":"close","parameter":null})"},
      {"panelParameter", std::make_shared<PanelInputCommand>(PrompterActions::toBookmarkWithParameter, Json::array({2})),
       R"({"type":"panelInput","prompterAction":"toBookmarkWithParameter","parameter":[2]})"},
      {"setup",
       std::make_shared<ClientRequestSetupCommand>(QStringLiteral("{\"scripts\":[]}"), -1, QStringLiteral("no"),
                                                   QStringLiteral("{}")),
       R"({"type":"clientRequestSetup","universalDocument":"{\"scripts\":[]}","editorCursorOffset":-1,"fullScreenMode":"no","voiceScroll":"{}"})"},
      {"dimension", std::make_shared<ServerResponseDimensionCommand>(1920, 1080.5),
       R"({"type":"serverResponseDimension","deviceWidth":1920.0,"deviceHeight":1080.5})"},
      {"changeScript", std::make_shared<ClientRequestChangeScriptCommand>(3),
       R"({"type":"clientRequestChangeScript","scriptIndex":3})"},
      {"changeScriptResponse",
       std::make_shared<ServerResponseChangeScriptCommand>(1, Json::parse(R"({"diag":{"a":1},"script":"x"})")),
       R"({"type":"serverResponseChangeScript","scriptIndex":1,"setupScriptResult":{"diag":{"a":1},"script":"x"}})"},
      {"clientEvent", std::make_shared<ClientEventCommand>(ClientEvents::prompterReady),
       R"({"type":"clientEvent","clientEvent":"prompterReady"})"},
      {"serverEvent", std::make_shared<ServerEventCommand>(ServerEvents::prompterManuallyClosed),
       R"({"type":"serverEvent","serverEvent":"prompterManuallyClosed"})"},
      {"voiceScrollEvent",
       std::make_shared<VoiceScrollEventCommand>(VoiceScrollEvents::processRecognition, Json{{"text", "hello"}}),
       R"({"type":"voiceScrollEvent","voiceScrollEvent":"processRecognition","data":{"text":"hello"}})"},
  };
}

// Decodes through the base-class entry point, which picks the concrete type from the type member.
CommandPtr decode(const char* json) { return BaseCommand::fromJson(Json::parse(json)); }

// Returns the exception text, or "no error" when decoding succeeds, so expected messages compare
// as plain strings.
std::string errorOf(const char* json) {
  try {
    decode(json);
  } catch (const std::exception& e) {
    return e.what();
  }
  return "no error";
}
}  // namespace

// Checks each case in turn: the written text, the decoded type, equality and hash agreement, and
// that a second write gives the same text.
TEST(BaseCommand, EachKindHasItsExactJsonAndDecodesBackEqual) {
  for (const JsonCase& c : jsonCases()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.command->toJsonText().toStdString(), c.json);
    CommandPtr back;
    // Voice-scroll events are read through their own fromJson, because the generic decoder refuses
    // that type, as the first DecodeErrors case shows.
    if (c.command->type() == CommandTypes::voiceScrollEvent)
      back = std::make_shared<VoiceScrollEventCommand>(VoiceScrollEventCommand::fromJson(Json::parse(c.json)));
    else
      back = decode(c.json);
    EXPECT_EQ(back->type(), c.command->type());
    EXPECT_TRUE(*back == *c.command);
    EXPECT_EQ(back->hash(), c.command->hash());
    EXPECT_EQ(back->toJsonText(), c.command->toJsonText());
  }
}

// Each message names the member that is missing or of the wrong kind. A keyboard command missing
// only alt reports alt, and input that is not an object gets a message of its own.
TEST(BaseCommand, DecodeErrors) {
  const std::vector<std::pair<const char*, const char*>> cases = {
      {R"({"type":"voiceScrollEvent","voiceScrollEvent":"unknown","data":{}})", "unsupported CommandType"},
      {R"({"type":"teleport"})", "unsupported CommandType"},
      {R"({"type":7})", "Member type must be a text"},
      {R"({"logicalKeyId":32})", "Missing member: type"},
      {R"({"type":"keyboardInput","logicalKeyId":32,"control":false,"shift":false})", "Missing member: alt"},
      {R"({"type":"keyboardInput","logicalKeyId":"32","control":false,"shift":false,"alt":false})",
       "Member logicalKeyId must be an integer"},
      {R"({"type":"keyboardInput","logicalKeyId":32,"control":0,"shift":false,"alt":false})",
       "Member control must be a boolean"},
      {R"({"type":"gestureInput","gestureType":1})", "Member gestureType must be a text"},
      {R"({"type":"panelInput","prompterAction":"close","parameter":{"a":1}})", "Member parameter must be a list"},
      {R"({"type":"serverResponseDimension","deviceWidth":"wide","deviceHeight":1.0})",
       "Member deviceWidth must be a floating-point number"},
      {R"({"type":"serverResponseChangeScript","scriptIndex":1,"setupScriptResult":[]})",
       "Member setupScriptResult must be an object"},
      {R"([1,2])", "A command must be a JSON object"},
  };
  for (const auto& [json, message] : cases) EXPECT_EQ(errorOf(json), message) << json;
}

// Type and enum names match whatever their case, but an unknown type is an error. An unknown enum
// value instead takes that enum's fallback: unknown for actions and client events, tap for
// gestures, eventPlayPause for media, and no for full-screen mode.
TEST(BaseCommand, NamesDecodeWithoutRegardToCaseAndUnknownNamesTakeTheDefault) {
  auto panel = std::dynamic_pointer_cast<const PanelInputCommand>(
      decode(R"({"type":"PANELINPUT","prompterAction":"NEXTSCRIPT"})"));
  ASSERT_TRUE(panel);
  EXPECT_EQ(panel->prompterAction, PrompterActions::nextScript);
  // A missing parameter member reads as no parameter, the same as an explicit null.
  EXPECT_FALSE(panel->parameter.has_value());

  auto unknownAction = std::dynamic_pointer_cast<const PanelInputCommand>(
      decode(R"({"type":"panelInput","prompterAction":"fly","parameter":null})"));
  EXPECT_EQ(unknownAction->prompterAction, PrompterActions::unknown);
  auto gesture = std::dynamic_pointer_cast<const GestureInputCommand>(
      decode(R"({"type":"gestureInput","gestureType":"pinch"})"));
  EXPECT_EQ(gesture->gestureType, InputGestureTypes::tap);
  auto media = std::dynamic_pointer_cast<const MediaInputCommand>(
      decode(R"({"type":"mediaInput","mediaEventType":"EVENTNEXT"})"));
  EXPECT_EQ(media->mediaEventType, MediaEventTypes::eventNext);
  auto media2 = std::dynamic_pointer_cast<const MediaInputCommand>(
      decode(R"({"type":"mediaInput","mediaEventType":"eject"})"));
  EXPECT_EQ(media2->mediaEventType, MediaEventTypes::eventPlayPause);
  auto client = std::dynamic_pointer_cast<const ClientEventCommand>(decode(R"({"type":"clientEvent","clientEvent":"x"})"));
  EXPECT_EQ(client->clientEvent, ClientEvents::unknown);
  EXPECT_EQ(enumFromName<FullScreenMode>(QStringLiteral("SIXTEENBYNINE")), FullScreenMode::sixteenByNine);
  EXPECT_EQ(enumFromName<FullScreenMode>(QStringLiteral("wide")), FullScreenMode::no);
  EXPECT_EQ(enumFromName<VoiceScrollEvents>(QStringLiteral("nothing")), VoiceScrollEvents::unknown);
}

// Two keys are one when their commands are equal, whether built in code or decoded. A shift flag
// or a different parameter makes them distinct, and a gesture never equals a media event.
TEST(BaseCommand, EqualCommandsAreOneKeyInHashContainers) {
  const auto shiftUp = CommandKey{std::make_shared<KeyboardInputCommand>(LogicalKeyIds::arrowUp, false, true)};
  const auto up = CommandKey{std::make_shared<KeyboardInputCommand>(LogicalKeyIds::arrowUp)};
  const auto script1 = CommandKey{std::make_shared<PanelInputCommand>(PrompterActions::toScriptWithParameter, Json::array({1}))};
  const auto script1Decoded =
      CommandKey{decode(R"({"type":"panelInput","prompterAction":"toScriptWithParameter","parameter":[1]})")};
  const auto script2 = CommandKey{std::make_shared<PanelInputCommand>(PrompterActions::toScriptWithParameter, Json::array({2}))};
  const auto tap = CommandKey{std::make_shared<GestureInputCommand>(InputGestureTypes::tap)};
  const auto playPause = CommandKey{std::make_shared<MediaInputCommand>(MediaEventTypes::eventPlayPause)};

  EXPECT_FALSE(shiftUp == up);
  EXPECT_TRUE(script1 == script1Decoded);
  EXPECT_FALSE(script1 == script2);
  EXPECT_FALSE(tap == playPause);

  QHash<CommandKey, int> qt;
  std::unordered_map<CommandKey, int> std;
  // Seven keys go in, but script1 and script1Decoded collapse into one, leaving six in each
  // container. So CommandKey hashes and compares alike for Qt and the standard library. The
  // contains check with a freshly built command shows that lookup goes by content, not by pointer.
  for (const auto& key : {shiftUp, up, script1, script1Decoded, script2, tap, playPause}) {
    qt.insert(key, qt.size());
    std.emplace(key, 0);
  }
  EXPECT_EQ(qt.size(), 6);
  EXPECT_EQ(std.size(), 6u);
  EXPECT_TRUE(qt.contains(CommandKey{std::make_shared<PanelInputCommand>(PrompterActions::toScriptWithParameter,
                                                                         Json::array({1}))}));
}

// Object members compare without regard to order at every depth, while array elements keep their
// order. So a equals b and hashes alike, but c, whose array is reversed, differs.
TEST(BaseCommand, MapsCompareByContentWhateverTheirOrder) {
  const ServerResponseChangeScriptCommand a(0, Json::parse(R"({"x":[1,{"p":2,"q":3}],"y":"t"})"));
  const ServerResponseChangeScriptCommand b(0, Json::parse(R"({"y":"t","x":[1,{"q":3,"p":2}]})"));
  const ServerResponseChangeScriptCommand c(0, Json::parse(R"({"y":"t","x":[{"q":3,"p":2},1]})"));
  EXPECT_TRUE(a == b);
  EXPECT_EQ(a.hash(), b.hash());
  EXPECT_FALSE(a == c);
}

// Labels put held modifiers in the order Control, Shift, Alt, joined by hyphens before the key
// name, and letters show in upper case.
TEST(KeyboardInputCommand, KeyLabels) {
  const qint64 a = 'a';
  const std::vector<std::pair<KeyboardInputCommand, QString>> cases = {
      {KeyboardInputCommand(LogicalKeyIds::space), QStringLiteral("Space")},
      {KeyboardInputCommand(a, true, true, true), QStringLiteral("Control-Shift-Alt-A")},
      {KeyboardInputCommand(a, false, false, true), QStringLiteral("Alt-A")},
      {KeyboardInputCommand(LogicalKeyIds::arrowUp, false, true), QStringLiteral("Shift-Arrow Up")},
      {KeyboardInputCommand(LogicalKeyIds::space, true), QStringLiteral("Control-Space")},
  };
  for (const auto& [command, label] : cases) EXPECT_EQ(command.getKeyLabel(), label);
  // fixKeyLabel turns a lone blank into Space and leaves other names untouched.
  EXPECT_EQ(KeyboardInputCommand::fixKeyLabel(QStringLiteral(" ")), QStringLiteral("Space"));
  EXPECT_EQ(KeyboardInputCommand::fixKeyLabel(QStringLiteral("Tab")), QStringLiteral("Tab"));
}

// Meta is dropped from the recorded modifiers. A shifted letter is stored by its lower-case key,
// with Shift and Alt kept as flags.
TEST(KeyboardInputCommand, FromKeyEventRecordsControlShiftAltOnly) {
  const QKeyEvent upWithMeta(QEvent::KeyPress, Qt::Key_Up, Qt::MetaModifier);
  EXPECT_TRUE(KeyboardInputCommand::fromKeyEvent(upWithMeta) == KeyboardInputCommand(LogicalKeyIds::arrowUp));
  const QKeyEvent shiftA(QEvent::KeyPress, Qt::Key_A, Qt::ShiftModifier | Qt::AltModifier, QStringLiteral("A"));
  EXPECT_TRUE(KeyboardInputCommand::fromKeyEvent(shiftA) == KeyboardInputCommand('a', false, true, true));
}

// Qt names Command "Control" and Control "Meta" on a Mac keyboard: the physical Control key is what
// a shortcut records there, and Command is passed over as Meta is elsewhere.
TEST(KeyboardInputCommand, ControlIsThePhysicalControlKeyOnEveryKeyboard) {
  // Each case gives the modifiers Qt reports, whether the keyboard is a Mac one, and whether
  // controlHeld must answer true. On a Mac, ControlModifier alone is Command and does not count.
  struct Case {
    Qt::KeyboardModifiers reported;
    bool macKeyboard;
    bool control;
  };
  const Case cases[] = {{Qt::ControlModifier, false, true},
                        {Qt::MetaModifier, false, false},
                        {Qt::ControlModifier, true, false},  // Command
                        {Qt::MetaModifier, true, true},      // Control
                        {Qt::ControlModifier | Qt::MetaModifier, true, true}};
  for (const Case& c : cases)
    EXPECT_EQ(KeyboardInputCommand::controlHeld(c.reported, c.macKeyboard), c.control)
        << c.reported.toInt() << (c.macKeyboard ? " on a Mac keyboard" : "");
#ifndef Q_OS_MACOS
  // Off macOS no keyboard is taken as a Mac one, so controlHeld there reads ControlModifier
  // directly.
  EXPECT_FALSE(KeyboardInputCommand::isMacKeyboard());
#endif
}
