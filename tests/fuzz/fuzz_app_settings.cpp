// The application settings as stored: refused with an error (the start then runs on the defaults),
// or read into settings that write back to JSON that reads to the same settings.
#include "fuzz_support.h"
#include "globals/models/app_settings.h"

int fuzzOne(const uint8_t* data, size_t size) {
  const std::optional<Json> json = FuzzSupport::json(data, size);
  if (!json) return 0;
  for (const ProfileModes profile : {ProfileModes::main, ProfileModes::remote}) {
    Json written;
    try {
      written = AppSettings::fromJson(*json, profile).toJson();
    } catch (const std::exception&) {
      return 0;
    }
    try {
      const Json again = AppSettings::fromJson(parseJson(dumpJsonStd(written)), profile).toJson();
      FUZZ_CHECK(again == written);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s\n", e.what());
      FUZZ_CHECK(!"settings that read write back to settings that read");
    }
  }
  return 0;
}

KESTRIVANE_FUZZ_MAIN()
