// The native document: refused with a clear error, or read; a document that reads writes back to
// text that reads to the same document, and writing that again changes nothing. Read in pieces
// (each script's copy of the document's level compared, not parsed), it is the document the full
// parser reads, or the same error.
#include "fuzz_support.h"
#include "globals/models/universal_document.h"

int fuzzOne(const uint8_t* data, size_t size) {
  std::unique_ptr<UniversalDocument> full;
  std::string fullError;
  try {
    full = UniversalDocument::fromJson(UniversalDocument::parseText(FuzzSupport::text(data, size)));
  } catch (const std::invalid_argument& e) {
    fullError = e.what();
  }
  std::unique_ptr<UniversalDocument> doc;
  for (const auto parents : {UniversalDocument::ScriptParents::document, UniversalDocument::ScriptParents::copies}) {
    try {
      doc = UniversalDocument::fromText(FuzzSupport::bytes(data, size), parents);
    } catch (const std::invalid_argument& e) {
      FUZZ_CHECK(!full && fullError == e.what());
      return 0;
    }
    FUZZ_CHECK(full && doc->toText() == full->toText());
  }
  const QByteArray written = doc->toText();
  FUZZ_CHECK(written.toStdString() == dumpJsonStd(doc->toJson()));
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
