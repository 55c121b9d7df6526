// The JSON reader every file and peer goes through: it refuses or reads; what it reads writes back
// to text that reads to the same value, and agrees with the library's own reader.
#include "fuzz_support.h"

int fuzzOne(const uint8_t* data, size_t size) {
  const std::string input = FuzzSupport::text(data, size);
  Json value;
  try {
    value = parseJson(input);
  } catch (const std::runtime_error&) {
    return 0;
  }
  const std::string written = dumpJsonStd(value);
  Json again;
  try {
    again = parseJson(written);
  } catch (const std::runtime_error&) {
    FUZZ_CHECK(!"what was read writes back to text that reads");
  }
  FUZZ_CHECK(again == value);
  FUZZ_CHECK(dumpJsonStd(again) == written);
  FUZZ_CHECK(Json::parse(input) == value);
  return 0;
}

KESTRIVANE_FUZZ_MAIN()
