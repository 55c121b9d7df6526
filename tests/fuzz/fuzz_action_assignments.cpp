// An action-assignment map, as a file or the settings hold it: refused, or read into assignments
// that write back to JSON that reads to the same assignments.
#include "fuzz_support.h"
#include "globals/models/app_settings.h"

int fuzzOne(const uint8_t* data, size_t size) {
  const std::optional<Json> json = FuzzSupport::json(data, size);
  if (!json) return 0;
  Json written;
  try {
    written = AppSettings::actionAssignmentsToJson(AppSettings::actionAssignmentsFromJson(*json));
  } catch (const std::exception&) {
    return 0;
  }
  try {
    const ActionAssignments again = AppSettings::actionAssignmentsFromJson(parseJson(dumpJsonStd(written)));
    FUZZ_CHECK(AppSettings::actionAssignmentsToJson(again) == written);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    FUZZ_CHECK(!"assignments that read write back to assignments that read");
  }
  return 0;
}

KESTRIVANE_FUZZ_MAIN()
