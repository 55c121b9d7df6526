// The vendor's list of voice languages: refused as a whole, or read into languages whose ids have the
// one safe folder form of their own catalogued language, sorted by id.
#include "fuzz_support.h"
#include "services/speech_recognizer_service.h"

int fuzzOne(const uint8_t* data, size_t size) {
  static SpeechRecognizerService* service = new SpeechRecognizerService(nullptr);
  const std::optional<Json> body = FuzzSupport::json(data, size);
  if (!body) return 0;
  // As the answer arrives: the list is the body's "result".
  const Json list = body->is_object() && body->contains("result") ? (*body)["result"] : Json();
  QList<VoiceLanguage> languages;
  try {
    languages = service->getVoiceLanguages(list);
  } catch (const std::runtime_error&) {
    return 0;
  }
  for (qsizetype i = 0; i < languages.size(); ++i) {
    const VoiceLanguage& language = languages.at(i);
    FUZZ_CHECK(VoiceLanguage::isCatalogued(language.language));
    FUZZ_CHECK(VoiceLanguage::languageOfModelId(language.modelId) == language.language);
    // The id names one folder below the languages' folder.
    FUZZ_CHECK(!language.modelId.contains(QLatin1Char('/')) && !language.modelId.contains(QLatin1Char('\\')));
    FUZZ_CHECK(language.modelId != QLatin1String(".") && language.modelId != QLatin1String(".."));
    FUZZ_CHECK(!language.path);
    if (i) FUZZ_CHECK(!(language.modelId < languages.at(i - 1).modelId));
    (void)service->getVoiceLanguageFriendlyName(language.modelId);
  }
  return 0;
}

KESTRIVANE_FUZZ_MAIN()
