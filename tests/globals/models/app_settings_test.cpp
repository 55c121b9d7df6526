/*
 * Checks how AppSettings turns to and from JSON: the exact text written for default and changed
 * settings, case-blind reading of stored names, the remote profile's layout flag, the bad values
 * that make a whole read throw, and the merging of action names that differ only in case. The
 * helpers in the anonymous namespace build the expected text by hand, so any change of key order,
 * spacing or number form fails a test. errorOf runs fromJson and returns the exception text, so
 * failures can be compared as strings.
 */
#include "globals/models/app_settings.h"

#include <gtest/gtest.h>
#include "globals/models/input_commands.h"

namespace {
// Builds one keyboard command's JSON in the exact key order the writer uses. Control is always
// false here, so a shortcut with control held must be written out in full, as the CLOSE case in
// ReadingStoredValues does.
std::string key(qint64 id, bool shift = false, bool alt = false) {
  return R"({"type":"keyboardInput","logicalKeyId":)" + std::to_string(id) + R"(,"control":false,"shift":)" +
         (shift ? "true" : "false") + R"(,"alt":)" + (alt ? "true" : "false") + "}";
}
// gesture and media differ from key only in the type tag and the one enum field they carry. The
// name is pasted in without escaping, so it must be a plain identifier.
std::string gesture(const char* t) { return std::string(R"({"type":"gestureInput","gestureType":")") + t + "\"}"; }
std::string media(const char* t) { return std::string(R"({"type":"mediaInput","mediaEventType":")") + t + "\"}"; }

const qint64 up = 4294968068, down = 4294968065, left = 4294968066, right = 4294968067;

// Builds the twelve default assignments in the order toJson writes them, and other tests rely on
// that count of twelve. One action can carry several commands: togglePause has a key, a tap
// gesture and a media event.
std::string defaultAssignments() {
  return "{\"close\":[" + key(4294967323) + "],\"togglePause\":[" + key(32) + "," + gesture("tap") + "," +
         media("eventPlayPause") + "],\"scrollUp\":[" + key(up) + "," + gesture("gestureUp") + "," +
         gesture("scrollWheelUp") + "," + media("eventVolumeUp") + "],\"scrollDown\":[" + key(down) + "," +
         gesture("gestureDown") + "," + gesture("scrollWheelDown") + "," + media("eventVolumeDown") +
         "],\"skipUp\":[" + key(up, true) + "," + media("eventNext") + "],\"skipDown\":[" + key(down, true) + "," +
         media("eventPrevious") + "],\"toStart\":[" + key(up, false, true) + "],\"toEnd\":[" + key(down, false, true) +
         "],\"previousBookmark\":[" + key(left, true) + "],\"nextBookmark\":[" + key(right, true) +
         "],\"previousScript\":[" + key(left, false, true) + "],\"nextScript\":[" + key(right, false, true) + "]}";
}

// Only the theme mode, the last host id and the eula flag vary between the expected texts. Each is
// pasted raw, so callers pass JSON tokens such as null, true or a quoted string. The properties
// and voiceScroll blocks come from their own defaults, so this pins the field order and null
// fields of AppSettings itself.
std::string expectedJson(const std::string& themeMode, const std::string& hostId, const std::string& eula) {
  return R"({"themeName":"blue","themeMode":")" + themeMode + R"(","actionAssignments":)" + defaultAssignments() +
         R"(,"locale":"en_US","properties":)" + dumpJsonStd(Properties::defaults()->toJson()) +
         R"(,"lastEnteredHostId":)" + hostId +
         R"(,"lastEditorScriptSlidePanelOpened":null,"lastPrompterMainSlidePanelOpened":null,)"
         R"("lastPrompterLeftSlidePanelOpened":null,"lastPrompterRightSlidePanelOpened":null,"eulaAccepted":)" +
         eula +
         R"(,"hideScrollingControlsWhenMinimized":null,"syncEditorCursorWithPrompter":null,"fullScreenMode":"no",)"
         R"("voiceScroll":)" +
         dumpJsonStd(VoiceScroll().toJson()) +
         R"(,"lastPrompterRemoteLayoutShown":null,"overridePrompterDisplay":null,"overridePrompterControl":null})";
}

// Returns the exception message from a main-profile read, or "no error" when the read succeeds.
std::string errorOf(const char* json) {
  try {
    AppSettings::fromJson(Json::parse(json), ProfileModes::main);
  } catch (const std::exception& e) {
    return e.what();
  }
  return "no error";
}
}  // namespace

// Defaults must write exactly the hand-built text, and a changed object must survive a write, a
// read and a second write unchanged.
TEST(AppSettings, JsonByteForByte) {
  const AppSettings defaults(ProfileModes::main);
  EXPECT_EQ(dumpJsonStd(defaults.toJson()), expectedJson("light", "null", "null"));

  AppSettings changed(ProfileModes::main);
  changed.themeMode = ThemeMode::dark;
  changed.lastEnteredHostId = QStringLiteral("192.168.1.20");
  changed.eulaAccepted = true;
  const std::string text = dumpJsonStd(changed.toJson());
  EXPECT_EQ(text, expectedJson("dark", "\"192.168.1.20\"", "true"));
  // The round trip compares re-written text rather than fields, so any field that fromJson drops
  // or defaults differently shows up here.
  EXPECT_EQ(dumpJsonStd(AppSettings::fromJson(Json::parse(text), ProfileModes::main).toJson()), text);
}

// Names are read without regard to case: "DARK" gives dark and "RED" gives red. An unknown theme
// name such as "violet" falls back to blue. Fields missing from the stored object take their
// defaults, including all twelve action assignments.
TEST(AppSettings, ReadingStoredValues) {
  const AppSettings s = AppSettings::fromJson(
      Json::parse(R"({"themeName":"violet","themeMode":"DARK","locale":"fr_CA","lastEnteredHostId":null})"),
      ProfileModes::main);
  EXPECT_EQ(s.themeName, QStringLiteral("blue"));
  EXPECT_EQ(s.themeMode, ThemeMode::dark);
  EXPECT_EQ(s.fullScreenMode, FullScreenMode::no);
  // The locale text splits at its underscore into language and country; a text without one is
  // refused, as UnreadableValuesFailTheWholeRead shows.
  EXPECT_EQ(s.locale, (SettingsLocale{QStringLiteral("fr"), QStringLiteral("CA")}));
  EXPECT_EQ(s.actionAssignments.size(), 12);
  EXPECT_EQ(dumpJsonStd(AppSettings::actionAssignmentsToJson(s.actionAssignments)), defaultAssignments());
  EXPECT_FALSE(s.lastEnteredHostId.has_value());
  EXPECT_EQ(AppSettings::fromJson(Json::parse(R"({"themeName":"RED"})"), ProfileModes::main).themeName,
            QStringLiteral("red"));
  EXPECT_EQ(AppSettings::fromJson(Json::parse(R"({"fullScreenMode":"fourbythree"})"), ProfileModes::main).fullScreenMode,
            FullScreenMode::fourByThree);

  // A stored assignment map replaces the defaults wholesale instead of merging with them, so
  // actions it does not list, such as scrollUp, end up with no commands.
  const AppSettings onlyClose = AppSettings::fromJson(
      Json::parse(R"({"actionAssignments":{"CLOSE":[{"type":"keyboardInput","logicalKeyId":113,"control":true,"shift":false,"alt":false}]}})"),
      ProfileModes::main);
  ASSERT_EQ(onlyClose.actionAssignments.size(), 1);
  EXPECT_EQ(onlyClose.actionAssignments.first().first, PrompterActions::close);
  // A stored keyboard command compares equal to one built in code from the same key and control
  // flag.
  EXPECT_TRUE(*AppSettings::commandsOf(onlyClose.actionAssignments, PrompterActions::close).first() ==
              KeyboardInputCommand('q', true));
  EXPECT_TRUE(AppSettings::commandsOf(onlyClose.actionAssignments, PrompterActions::scrollUp).isEmpty());
}

// Only the remote profile fills lastPrompterRemoteLayoutShown when the stored object lacks it, and
// a stored false still wins. The main and voice profiles leave it empty.
TEST(AppSettings, RemoteProfileShowsTheRemoteLayoutUnlessStored) {
  EXPECT_EQ(AppSettings::fromJson(Json::object(), ProfileModes::remote).lastPrompterRemoteLayoutShown, true);
  EXPECT_EQ(AppSettings::fromJson(Json::parse(R"({"lastPrompterRemoteLayoutShown":false})"), ProfileModes::remote)
                .lastPrompterRemoteLayoutShown,
            false);
  EXPECT_FALSE(AppSettings::fromJson(Json::object(), ProfileModes::main).lastPrompterRemoteLayoutShown.has_value());
  EXPECT_FALSE(AppSettings(ProfileModes::voice).lastPrompterRemoteLayoutShown.has_value());
}

// One bad member makes fromJson throw rather than skip that member, and the message names the
// member or value at fault. The voiceScroll case shows that a nested object reports its inner
// member's name.
TEST(AppSettings, UnreadableValuesFailTheWholeRead) {
  EXPECT_EQ(errorOf(R"({"actionAssignments":{"jump":[]}})"), "Unsupported prompterAction: jump");
  EXPECT_EQ(errorOf(R"({"eulaAccepted":"yes"})"), "type error: \"eulaAccepted\" must be a boolean");
  EXPECT_EQ(errorOf(R"({"lastEnteredHostId":12})"), "type error: \"lastEnteredHostId\" must be a text");
  EXPECT_EQ(errorOf(R"({"locale":"enUS"})"), "Invalid locale: enUS");
  // A command type that exists but is not accepted as an input assignment is refused with the same
  // message as an unknown type.
  EXPECT_EQ(errorOf(R"({"actionAssignments":{"close":[{"type":"voiceScrollEvent"}]}})"), "unsupported CommandType");
  EXPECT_EQ(errorOf(R"({"voiceScroll":{"accuracy":"high"}})"), "type error: \"accuracy\" must be an integer");
}

// Changing one returned list must not alter the next call's result, so defaultActionAssignments
// hands out a fresh list each time. The titles cover the same twelve actions and leave out
// unknown.
TEST(AppSettings, DefaultAssignmentsAreANewMapEachTime) {
  ActionAssignments a = AppSettings::defaultActionAssignments();
  a.removeFirst();
  EXPECT_EQ(AppSettings::defaultActionAssignments().size(), 12);
  EXPECT_EQ(AppSettings::actionAssignmentTitles().size(), 12);
  EXPECT_FALSE(AppSettings::actionAssignmentTitles().contains(PrompterActions::unknown));
}

TEST(AppSettings, ActionNamesThatDifferOnlyInCaseGiveOneEntry) {
  // Where the first of them stands, with the commands of each in file order.
  const ActionAssignments read = AppSettings::actionAssignmentsFromJson(Json::parse(
      "{\"close\":[" + key(4294967323) + "],\"togglePause\":[" + key(32) + "],\"CLOSE\":[" + gesture("tap") + "," +
      key(4294967323) + "],\"Close\":[]}"));
  // The three spellings of close fold into the first one's position, with commands appended in
  // file order and the empty Close adding none. Repeated commands, such as the doubled key, are
  // kept rather than removed.
  ASSERT_EQ(read.size(), 2);
  EXPECT_EQ(read[0].first, PrompterActions::close);
  EXPECT_EQ(read[1].first, PrompterActions::togglePause);
  EXPECT_EQ(dumpJsonStd(AppSettings::actionAssignmentsToJson(read)),
            "{\"close\":[" + key(4294967323) + "," + gesture("tap") + "," + key(4294967323) + "],\"togglePause\":[" +
                key(32) + "]}");
}
