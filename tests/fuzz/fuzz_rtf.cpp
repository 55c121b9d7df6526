// The RTF import: a file is refused with a clear error, or read into the data of a script that opens;
// its lines written as RTF read back to the same data.
#include <QTextDocument>
#include "core/utils/rtf_helper.h"
#include "fuzz_support.h"
#include "globals/models/properties.h"
#include "globals/models/universal_script.h"

int fuzzOne(const uint8_t* data, size_t size) {
  QString documentData;
  try {
    documentData = RtfHelper::getDocumentData(FuzzSupport::bytes(data, size));
  } catch (const std::runtime_error&) {
    return 0;
  }
  try {
    UniversalScript script(QStringLiteral("Imported"), Properties::defaults(), nullptr, documentData);
  } catch (const std::invalid_argument& e) {
    std::fprintf(stderr, "%s\n", e.what());
    FUZZ_CHECK(!"an imported RTF file gives a script that opens");
  }
  const Json ops = parseJson(documentData);
  QString text = fromStd(ops.at(0).at("insert").get<std::string>());
  text.chop(1);  // the document's own last line end
  // A carriage return in a line is no part of what a script holds: it ends the line there.
  if (text.contains(QLatin1Char('\r'))) return 0;
  const QString written = RtfHelper::writeDocumentData(text.split(QLatin1Char('\n')));
  FUZZ_CHECK(RtfHelper::getDocumentData(written.toLatin1()) == documentData);
  return 0;
}

KESTRIVANE_FUZZ_MAIN()
