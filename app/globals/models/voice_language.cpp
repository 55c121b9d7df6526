/*
 * Converts the speech recognizer's state to and from its lowercase name, and keeps a fixed
 * catalogue of language codes that is used to name, check and extract the language of voice
 * models.
 */
#include "globals/models/voice_language.h"

#include <QRegularExpression>

QString speechRecognizerActiveStateName(SpeechRecognizerActiveState state) {
  // Any state other than active is named inactive.
  return state == SpeechRecognizerActiveState::active ? QStringLiteral("active") : QStringLiteral("inactive");
}

std::optional<SpeechRecognizerActiveState> speechRecognizerActiveStateFromName(const QString& name) {
  // The match ignores case, so "ACTIVE" gives active.
  if (name.compare(QLatin1String("inactive"), Qt::CaseInsensitive) == 0) return SpeechRecognizerActiveState::inactive;
  if (name.compare(QLatin1String("active"), Qt::CaseInsensitive) == 0) return SpeechRecognizerActiveState::active;
  return std::nullopt;
}

const QList<QPair<QString, QString>>& VoiceLanguage::catalogue() {
  static const QList<QPair<QString, QString>> languages = {
      {QStringLiteral("en"), QStringLiteral("English")},
      {QStringLiteral("fr"), QStringLiteral("French")},
      {QStringLiteral("es"), QStringLiteral("Spanish")},
  };
  return languages;
}

// A language counts as catalogued exactly when it has a non-empty display name.
bool VoiceLanguage::isCatalogued(const QString& language) { return !displayName(language).isEmpty(); }

QString VoiceLanguage::displayName(const QString& language) {
  for (const auto& [code, name] : catalogue())
    if (code == language) return name;
  return {};
}

std::optional<QString> VoiceLanguage::languageOfModelId(const QString& modelId) {
  // The code list in this pattern repeats the catalogue's codes. For example, "SRSModel-fr-1.2"
  // gives "fr", while "SRSModel-de-1" gives none.
  static const QRegularExpression pattern(QStringLiteral("^SRSModel-(en|fr|es)-[A-Za-z0-9._]+$"));
  const QRegularExpressionMatch match = pattern.match(modelId);
  if (!match.hasMatch()) return std::nullopt;
  return match.captured(1);
}
