/*
 * Converts AppSettings to and from the JSON it is stored as, and builds its defaults. Reading
 * starts from a default object for the profile and overwrites only the fields the JSON holds.
 * Enumerations stored by name fall back to their defaults when the name is unmatched. A value of
 * the wrong type, an unknown action name or a locale without "_" throws std::invalid_argument, and
 * bad commands throw whatever BaseCommand::fromJson throws. The profile comes from
 * GlobalController's app profile when one is set, else main. The title maps are rebuilt through
 * tr_ at each call.
 */
#include "globals/models/app_settings.h"

#include <algorithm>
#include <stdexcept>
#include "core/utils/logical_keys.h"
#include "globals/controllers/global_controller.h"
#include "globals/models/input_commands.h"
#include "translations/app_translations.h"

// The switch covers all three modes; a value outside them falls through to "light".
QString themeModeName(ThemeMode mode) {
  switch (mode) {
    case ThemeMode::system: return QStringLiteral("system");
    case ThemeMode::light: return QStringLiteral("light");
    case ThemeMode::dark: return QStringLiteral("dark");
  }
  return QStringLiteral("light");
}

// Matches case-insensitively, so "DARK" gives dark. Unknown text gives none, and callers keep
// their default.
std::optional<ThemeMode> themeModeFromName(const QString& name) {
  for (ThemeMode m : {ThemeMode::system, ThemeMode::light, ThemeMode::dark})
    if (themeModeName(m).compare(name, Qt::CaseInsensitive) == 0) return m;
  return std::nullopt;
}

const QStringList& knownThemeNames() {
  static const QStringList names = {QStringLiteral("blue"), QStringLiteral("red"), QStringLiteral("purple"),
                                    QStringLiteral("green"), QStringLiteral("yellow")};
  return names;
}

// Returns the stored lower-case spelling, so "Red" gives "red".
std::optional<QString> themeNameFromText(const QString& text) {
  for (const QString& name : knownThemeNames())
    if (name.compare(text, Qt::CaseInsensitive) == 0) return name;
  return std::nullopt;
}

// "en_US" gives en and US. Text with no "_", including empty text, splits into one piece and
// throws.
SettingsLocale SettingsLocale::fromString(const QString& text) {
  const QStringList pieces = text.split(QLatin1Char('_'));
  if (pieces.size() < 2) throw std::invalid_argument("Invalid locale: " + toStd(text));
  return SettingsLocale{pieces.at(0), pieces.at(1)};
}

namespace {
// Without a loaded app profile, the main profile's defaults apply.
ProfileModes currentProfile() {
  return GlobalController::hasAppProfile() ? GlobalController::appProfile().profileMode : ProfileModes::main;
}

// For example: type error: "eulaAccepted" must be a boolean.
[[noreturn]] void typeError(const std::string& key, const char* expected) {
  throw std::invalid_argument("type error: \"" + key + "\" must be " + expected);
}

// An enumeration stored by name: missing, null or unmatched gives none (the default applies).
std::optional<QString> enumText(const Json& json, const char* key) {
  const auto it = json.find(key);
  if (it == json.end() || it->is_null()) return std::nullopt;
  if (!it->is_string()) typeError(key, "a text");
  return fromStd(it->get<std::string>());
}

// A missing key or a null gives none, which reads as unset. Any other non-boolean value throws.
std::optional<bool> optionalBool(const Json& json, const char* key) {
  const auto it = json.find(key);
  if (it == json.end() || it->is_null()) return std::nullopt;
  if (!it->is_boolean()) typeError(key, "a boolean");
  return it->get<bool>();
}

std::optional<QString> optionalText(const Json& json, const char* key) {
  const auto it = json.find(key);
  if (it == json.end() || it->is_null()) return std::nullopt;
  if (!it->is_string()) typeError(key, "a text");
  return fromStd(it->get<std::string>());
}

// An unset value is written as JSON null rather than left out. A QString is converted to a
// std::string, and any other type is stored as it is. fromJson reads null back as unset.
template <typename T>
Json optionalJson(const std::optional<T>& v) {
  if (!v) return nullptr;
  if constexpr (std::is_same_v<T, QString>) return toStd(*v);
  else return *v;
}

// A keyboard command for a logical key id, with optional shift and alt flags.
CommandPtr key(qint64 id, bool shift = false, bool alt = false) {
  return std::make_shared<KeyboardInputCommand>(id, false, shift, alt);
}
CommandPtr gesture(InputGestureTypes t) { return std::make_shared<GestureInputCommand>(t); }
CommandPtr media(MediaEventTypes t) { return std::make_shared<MediaInputCommand>(t); }
}  // namespace

// Takes its defaults from the profile in use at construction.
AppSettings::AppSettings() : AppSettings(currentProfile()) {}

AppSettings::AppSettings(ProfileModes profile)
    : actionAssignments(defaultActionAssignments()), properties(defaultProperties()) {
  // Only the remote profile starts with the remote layout marked as shown; the others leave the
  // field unset.
  if (profile == ProfileModes::remote) lastPrompterRemoteLayoutShown = true;
}

std::shared_ptr<Properties> AppSettings::defaultProperties() { return Properties::defaults(); }

// In the default bindings, plain up and down arrows scroll, shift with up or down skips, and alt
// with up or down jumps to the start or end. Shift with left or right moves between bookmarks, and
// alt with left or right moves between scripts. Each action's list is kept in the order written
// here.
ActionAssignments AppSettings::defaultActionAssignments() {
  using namespace LogicalKeyIds;
  using A = PrompterActions;
  return {
      {A::close, {key(escape)}},
      {A::togglePause, {key(space), gesture(InputGestureTypes::tap), media(MediaEventTypes::eventPlayPause)}},
      {A::scrollUp,
       {key(arrowUp), gesture(InputGestureTypes::gestureUp), gesture(InputGestureTypes::scrollWheelUp),
        media(MediaEventTypes::eventVolumeUp)}},
      {A::scrollDown,
       {key(arrowDown), gesture(InputGestureTypes::gestureDown), gesture(InputGestureTypes::scrollWheelDown),
        media(MediaEventTypes::eventVolumeDown)}},
      {A::skipUp, {key(arrowUp, true), media(MediaEventTypes::eventNext)}},
      {A::skipDown, {key(arrowDown, true), media(MediaEventTypes::eventPrevious)}},
      {A::toStart, {key(arrowUp, false, true)}},
      {A::toEnd, {key(arrowDown, false, true)}},
      {A::previousBookmark, {key(arrowLeft, true)}},
      {A::nextBookmark, {key(arrowRight, true)}},
      {A::previousScript, {key(arrowLeft, false, true)}},
      {A::nextScript, {key(arrowRight, false, true)}},
  };
}

// A linear search that returns the commands of the first entry for the action.
QList<CommandPtr> AppSettings::commandsOf(const ActionAssignments& assignments, PrompterActions action) {
  for (const auto& entry : assignments)
    if (entry.first == action) return entry.second;
  return {};
}

// An action with no commands is still written, as an empty array.
Json AppSettings::actionAssignmentsToJson(const ActionAssignments& assignments) {
  Json out = Json::object();
  for (const auto& [action, commands] : assignments) {
    Json list = Json::array();
    for (const CommandPtr& c : commands) list.push_back(c->toJson());
    out[toStd(enumName(action))] = std::move(list);
  }
  return out;
}

// The result holds only the actions named in the JSON; the defaults are not merged in. For
// example, {"close":[...]} leaves every other action with no commands. Each element is decoded by
// BaseCommand::fromJson, which throws on a malformed command.
ActionAssignments AppSettings::actionAssignmentsFromJson(const Json& json) {
  if (!json.is_object()) typeError("actionAssignments", "an object");
  ActionAssignments out;
  for (auto it = json.begin(); it != json.end(); ++it) {
    const QString name = fromStd(it.key());
    const std::optional<PrompterActions> action = enumTryFromName<PrompterActions>(name);
    if (!action) throw std::invalid_argument("Unsupported prompterAction: " + it.key());
    if (!it.value().is_array()) typeError(it.key(), "a list of commands");
    QList<CommandPtr> commands;
    for (const Json& element : it.value()) commands.append(BaseCommand::fromJson(element));
    // Names that differ only in case ("close" and "CLOSE") name one action: one entry, where the
    // first of them stands, with the commands of each in file order.
    const auto same = std::find_if(out.begin(), out.end(), [&](const auto& entry) { return entry.first == *action; });
    if (same != out.end()) same->second.append(commands);
    else out.append({*action, commands});
  }
  return out;
}

Json AppSettings::toJson() const {
  Json j = Json::object();
  j["themeName"] = toStd(themeName);
  j["themeMode"] = toStd(themeModeName(themeMode));
  j["actionAssignments"] = actionAssignmentsToJson(actionAssignments);
  j["locale"] = toStd(locale.toString());
  // A null properties pointer writes the defaults, so the stored object always has properties.
  j["properties"] = properties ? properties->toJson() : defaultProperties()->toJson();
  j["lastEnteredHostId"] = optionalJson(lastEnteredHostId);
  j["lastEditorScriptSlidePanelOpened"] = optionalJson(lastEditorScriptSlidePanelOpened);
  j["lastPrompterMainSlidePanelOpened"] = optionalJson(lastPrompterMainSlidePanelOpened);
  j["lastPrompterLeftSlidePanelOpened"] = optionalJson(lastPrompterLeftSlidePanelOpened);
  j["lastPrompterRightSlidePanelOpened"] = optionalJson(lastPrompterRightSlidePanelOpened);
  j["eulaAccepted"] = optionalJson(eulaAccepted);
  j["hideScrollingControlsWhenMinimized"] = optionalJson(hideScrollingControlsWhenMinimized);
  j["syncEditorCursorWithPrompter"] = optionalJson(syncEditorCursorWithPrompter);
  j["fullScreenMode"] = toStd(enumName(fullScreenMode));
  j["voiceScroll"] = voiceScroll.toJson();
  j["lastPrompterRemoteLayoutShown"] = optionalJson(lastPrompterRemoteLayoutShown);
  j["overridePrompterDisplay"] = optionalJson(overridePrompterDisplay);
  j["overridePrompterControl"] = optionalJson(overridePrompterControl);
  return j;
}

AppSettings AppSettings::fromJson(const Json& json) { return fromJson(json, currentProfile()); }

AppSettings AppSettings::fromJson(const Json& json, ProfileModes profile) {
  if (!json.is_object()) typeError("appSettings", "an object");
  // Unset optional fields stay unset, so the constructor's profile rule applies to stored settings too.
  AppSettings s(profile);
  // An unmatched name keeps the default: a stored themeName of "teal" leaves "blue". A name that
  // is not text throws.
  if (auto t = enumText(json, "themeName")) s.themeName = themeNameFromText(*t).value_or(s.themeName);
  if (auto t = enumText(json, "themeMode")) s.themeMode = themeModeFromName(*t).value_or(s.themeMode);
  if (auto t = enumText(json, "fullScreenMode"))
    s.fullScreenMode = enumTryFromName<FullScreenMode>(*t).value_or(s.fullScreenMode);

  const auto assignments = json.find("actionAssignments");
  // Stored assignments replace the defaults whole.
  if (assignments != json.end() && !assignments->is_null()) s.actionAssignments = actionAssignmentsFromJson(*assignments);

  if (const auto it = json.find("locale"); it != json.end() && !it->is_null()) {
    if (!it->is_string()) typeError("locale", "a text");
    s.locale = SettingsLocale::fromString(fromStd(it->get<std::string>()));
  }
  if (const auto it = json.find("properties"); it != json.end() && !it->is_null()) s.properties = Properties::fromJson(*it);
  if (const auto it = json.find("voiceScroll"); it != json.end() && !it->is_null()) s.voiceScroll = VoiceScroll::fromJson(*it);

  s.lastEnteredHostId = optionalText(json, "lastEnteredHostId");
  s.lastEditorScriptSlidePanelOpened = optionalBool(json, "lastEditorScriptSlidePanelOpened");
  s.lastPrompterMainSlidePanelOpened = optionalBool(json, "lastPrompterMainSlidePanelOpened");
  s.lastPrompterLeftSlidePanelOpened = optionalBool(json, "lastPrompterLeftSlidePanelOpened");
  s.lastPrompterRightSlidePanelOpened = optionalBool(json, "lastPrompterRightSlidePanelOpened");
  s.eulaAccepted = optionalBool(json, "eulaAccepted");
  s.hideScrollingControlsWhenMinimized = optionalBool(json, "hideScrollingControlsWhenMinimized");
  s.syncEditorCursorWithPrompter = optionalBool(json, "syncEditorCursorWithPrompter");
  // Only a stored boolean overrides this field, so a missing or null value keeps the remote
  // profile's true. The fields around it are assigned directly, so for them a missing value means
  // unset.
  if (auto v = optionalBool(json, "lastPrompterRemoteLayoutShown")) s.lastPrompterRemoteLayoutShown = v;
  s.overridePrompterDisplay = optionalBool(json, "overridePrompterDisplay");
  s.overridePrompterControl = optionalBool(json, "overridePrompterControl");
  return s;
}

namespace {
// tr_ runs at every call, so the titles follow the language of the moment.
template <typename E>
QMap<E, QString> translated(const QList<std::pair<E, const char*>>& keys) {
  QMap<E, QString> titles;
  for (const auto& [value, key] : keys) titles.insert(value, tr_(QString::fromLatin1(key)));
  return titles;
}
}  // namespace

QMap<PrompterActions, QString> AppSettings::actionAssignmentTitles() {
  using A = PrompterActions;
  static const QList<std::pair<A, const char*>> keys = {
      {A::close, "prompterStopPrompter"},
      {A::togglePause, "prompterPanelTogglePause"},
      {A::scrollUp, "prompterPanelScrollUp"},
      {A::scrollDown, "prompterPanelScrollDown"},
      {A::skipUp, "prompterPanelSkipUp"},
      {A::skipDown, "prompterPanelSkipDown"},
      {A::toStart, "prompterPanelTopScript"},
      {A::toEnd, "prompterPanelBottomScript"},
      {A::previousBookmark, "prompterPanelPreviousBookmark"},
      {A::nextBookmark, "prompterPanelNextBookmark"},
      {A::previousScript, "prompterPanelPreviousScript"},
      {A::nextScript, "prompterPanelNextScript"},
  };
  return translated(keys);
}

QMap<MediaEventTypes, QString> AppSettings::mediaInputTitles() {
  using M = MediaEventTypes;
  static const QList<std::pair<M, const char*>> keys = {
      {M::eventPlayPause, "actionAssignmentContentMediaInputPlayPause"},
      {M::eventNext, "actionAssignmentContentMediaInputNext"},
      {M::eventPrevious, "actionAssignmentContentMediaInputPrevious"},
      {M::eventVolumeUp, "actionAssignmentContentMediaInputVolumeUp"},
      {M::eventVolumeDown, "actionAssignmentContentMediaInputVolumeDown"},
  };
  return translated(keys);
}

QMap<InputGestureTypes, QString> AppSettings::gestureInputTitles() {
  using G = InputGestureTypes;
  static const QList<std::pair<G, const char*>> keys = {
      {G::tap, "actionAssignmentContentTagInputTap"},
      {G::secondaryTap, "actionAssignmentContentTagInputSecondaryTap"},
      {G::tertiaryTap, "actionAssignmentContentTagInputTertiaryTap"},
      {G::gestureUp, "actionAssignmentContentTagInputGestureUp"},
      {G::gestureDown, "actionAssignmentContentTagInputGestureDown"},
      {G::scrollWheelUp, "actionAssignmentContentTagInputScrollWheelUp"},
      {G::scrollWheelDown, "actionAssignmentContentTagInputScrollWheelDown"},
  };
  return translated(keys);
}
