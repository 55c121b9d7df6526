// The native document: refused with a clear error, or read; a document that reads writes back to
// text that reads to the same document, and writing that again changes nothing.
#include "fuzz_support.h"
#include "globals/models/universal_document.h"

int fuzzOne(const uint8_t* data, size_t size) {
  std::unique_ptr<UniversalDocument> doc;
  try {
    doc = UniversalDocument::fromText(FuzzSupport::bytes(data, size));
  } catch (const std::invalid_argument&) {
    return 0;
  }
  const QByteArray written = doc->toText();
  std::unique_ptr<UniversalDocument> again;
  try {
    again = UniversalDocument::fromText(written);
  } catch (const std::invalid_argument& e) {
    std::fprintf(stderr, "%s\n", e.what());
    FUZZ_CHECK(!"a document that reads writes back to one that reads");
  }
  FUZZ_CHECK(again->scripts.size() == doc->scripts.size());
  FUZZ_CHECK(again->activeScriptIndex == doc->activeScriptIndex);
  FUZZ_CHECK(again->toText() == written);
  return 0;
}

KESTRIVANE_FUZZ_MAIN()
