#pragma once
// Everything the user changes, as one object that is stored whole as JSON.
#include <QList>
#include <QLocale>
#include <QMap>
#include <QPair>
#include <QString>
#include <memory>
#include <optional>
#include "app_export.h"
#include "core/json_util.h"
#include "globals/controllers/app_profile.h"
#include "globals/models/properties.h"
#include "globals/models/voice_scroll.h"
#include "globals/models/base_command.h"

enum class ThemeMode { system, light, dark };
APP_EXPORT QString themeModeName(ThemeMode mode);
APP_EXPORT std::optional<ThemeMode> themeModeFromName(const QString& name);

// The theme names as stored (the theme enumeration's value names); none when text names no theme.
APP_EXPORT const QStringList& knownThemeNames();
APP_EXPORT std::optional<QString> themeNameFromText(const QString& text);

// Language and country, stored as "en_US".
struct APP_EXPORT SettingsLocale {
  QString languageCode = QStringLiteral("en");
  QString countryCode = QStringLiteral("US");
  bool operator==(const SettingsLocale&) const = default;
  QString toString() const { return languageCode + QLatin1Char('_') + countryCode; }
  QLocale toQLocale() const { return QLocale(toString()); }
  // Throws when the text has no "_" (the country is missing).
  static SettingsLocale fromString(const QString& text);
};

// Actions and their commands, in map order (the order they are stored and shown in).
using ActionAssignments = QList<QPair<PrompterActions, QList<CommandPtr>>>;

class APP_EXPORT AppSettings {
 public:
  // Defaults of every field; the remote profile shows the remote layout unless told otherwise.
  AppSettings();
  explicit AppSettings(ProfileModes profile);

  QString themeName = QStringLiteral("blue");
  ThemeMode themeMode = ThemeMode::light;
  ActionAssignments actionAssignments;
  SettingsLocale locale;
  std::shared_ptr<Properties> properties;
  std::optional<QString> lastEnteredHostId;
  std::optional<bool> lastEditorScriptSlidePanelOpened;
  std::optional<bool> lastPrompterMainSlidePanelOpened;
  std::optional<bool> lastPrompterLeftSlidePanelOpened;
  std::optional<bool> lastPrompterRightSlidePanelOpened;
  std::optional<bool> eulaAccepted;
  std::optional<bool> hideScrollingControlsWhenMinimized;
  std::optional<bool> syncEditorCursorWithPrompter;
  FullScreenMode fullScreenMode = FullScreenMode::no;
  VoiceScroll voiceScroll;
  std::optional<bool> lastPrompterRemoteLayoutShown;
  std::optional<bool> overridePrompterDisplay;
  std::optional<bool> overridePrompterControl;

  Json toJson() const;
  QString toJsonText() const { return dumpJson(toJson()); }
  // Throws on an unknown action name, a value of the wrong type or a malformed locale.
  static AppSettings fromJson(const Json& json);
  static AppSettings fromJson(const Json& json, ProfileModes profile);

  static Json actionAssignmentsToJson(const ActionAssignments& assignments);
  static ActionAssignments actionAssignmentsFromJson(const Json& json);
  static ActionAssignments defaultActionAssignments();
  static std::shared_ptr<Properties> defaultProperties();
  // The commands of action in assignments (empty when it has none).
  static QList<CommandPtr> commandsOf(const ActionAssignments& assignments, PrompterActions action);

  // In the language of the moment: built again at every call, so that they follow a change of language.
  static QMap<PrompterActions, QString> actionAssignmentTitles();
  static QMap<MediaEventTypes, QString> mediaInputTitles();
  static QMap<InputGestureTypes, QString> gestureInputTitles();
};
