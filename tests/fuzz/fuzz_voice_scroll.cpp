// The voice-scroll settings: refused, or read into settings that write back to JSON that reads equal.
#include "fuzz_support.h"
#include "globals/models/voice_scroll.h"

int fuzzOne(const uint8_t* data, size_t size) {
  const std::optional<Json> json = FuzzSupport::json(data, size);
  if (!json) return 0;
  VoiceScroll settings;
  try {
    settings = VoiceScroll::fromJson(*json);
  } catch (const VoiceScrollDecodeError&) {
    return 0;
  }
  const Json written = settings.toJson();
  try {
    const VoiceScroll again = VoiceScroll::fromJson(parseJson(dumpJsonStd(written)));
    FUZZ_CHECK(again == settings);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    FUZZ_CHECK(!"voice-scroll settings that read write back to settings that read");
  }
  return 0;
}

KESTRIVANE_FUZZ_MAIN()
