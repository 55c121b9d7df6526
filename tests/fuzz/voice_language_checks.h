#pragma once
// What every list of voice languages the service hands out must hold, however the vendor's answer looked.
#include "fuzz_support.h"
#include "services/speech_recognizer_service.h"

namespace FuzzSupport {
// Each id has the one safe folder form of its own catalogued language, and the list is sorted by id.
inline void checkVoiceLanguages(const SpeechRecognizerService& service, const QList<VoiceLanguage>& languages) {
  for (qsizetype i = 0; i < languages.size(); ++i) {
    const VoiceLanguage& language = languages.at(i);
    FUZZ_CHECK(VoiceLanguage::isCatalogued(language.language));
    FUZZ_CHECK(VoiceLanguage::languageOfModelId(language.modelId) == language.language);
    // The id names one folder below the languages' folder.
    FUZZ_CHECK(!language.modelId.contains(QLatin1Char('/')) && !language.modelId.contains(QLatin1Char('\\')));
    FUZZ_CHECK(language.modelId != QLatin1String(".") && language.modelId != QLatin1String(".."));
    FUZZ_CHECK(!language.path);
    if (i) FUZZ_CHECK(!(language.modelId < languages.at(i - 1).modelId));
    (void)service.getVoiceLanguageFriendlyName(language.modelId);
  }
}
}  // namespace FuzzSupport
