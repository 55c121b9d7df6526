// The vendor's list of voice languages: refused as a whole, or read into languages whose ids have the
// one safe folder form of their own catalogued language, sorted by id.
#include "voice_language_checks.h"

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
  FuzzSupport::checkVoiceLanguages(*service, languages);
  return 0;
}

KESTRIVANE_FUZZ_MAIN()
