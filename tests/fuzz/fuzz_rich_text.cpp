// The rich-text codec: an operation list is refused or read into a text document; the document-free
// normalisation gives exactly what the document gives back, and normalising twice changes nothing.
#include <QTextDocument>
#include "fuzz_support.h"
#include "globals/models/rich_text_codec.h"

int fuzzOne(const uint8_t* data, size_t size) {
  const std::optional<Json> ops = FuzzSupport::json(data, size);
  if (!ops) return 0;
  Json normal;
  try {
    normal = RichTextCodec::normalized(*ops);
  } catch (const std::invalid_argument&) {
    return 0;
  }
  const std::unique_ptr<QTextDocument> doc = RichTextCodec::toDocument(*ops);
  const Json viaDocument = RichTextCodec::toOperations(*doc);
  if (viaDocument != normal) {
    std::fprintf(stderr, "normalized:  %s\ndocument:    %s\n", dumpJsonStd(normal).c_str(), dumpJsonStd(viaDocument).c_str());
    FUZZ_CHECK(!"normalized(ops) == toOperations(toDocument(ops))");
  }
  FUZZ_CHECK(RichTextCodec::normalized(normal) == normal);
  FUZZ_CHECK(RichTextCodec::length(normal) == doc->characterCount());
  return 0;
}

KESTRIVANE_FUZZ_MAIN()
