#pragma once
// A voice language (a downloaded or offered speech model), the fixed catalogue of languages, and
// whether the microphone recorder is recording.
#include <QList>
#include <QPair>
#include <QString>
#include <optional>
#include "app_export.h"

enum class SpeechRecognizerActiveState { inactive, active };

APP_EXPORT QString speechRecognizerActiveStateName(SpeechRecognizerActiveState state);
// Compared without regard to case; a name that matches no state gives none.
APP_EXPORT std::optional<SpeechRecognizerActiveState> speechRecognizerActiveStateFromName(const QString& name);

struct APP_EXPORT VoiceLanguage {
  QString modelId;              // "SRSModel-" + language + "-" + version, also its folder's name
  std::optional<QString> path;  // the downloaded folder; none for an offered language
  QString language;

  QString version() const { return modelId.section(QLatin1Char('-'), -1); }
  bool operator==(const VoiceLanguage&) const = default;

  // Language code to display name, in catalogue order: en, fr, es.
  static const QList<QPair<QString, QString>>& catalogue();
  static bool isCatalogued(const QString& language);
  static QString displayName(const QString& language);  // empty outside the catalogue
  // The language of an id that may name a folder: "SRSModel-", a catalogued language, "-", and a
  // version of letters, digits, dots and underscores; none for anything else.
  static std::optional<QString> languageOfModelId(const QString& modelId);
};
