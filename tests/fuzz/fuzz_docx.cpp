// The DOCX import from an archive in memory: refused with a clear error, or read into lines that a
// script opens; the lines written into the template read back to the same lines.
#include <QFile>
#include "core/utils/docx_helper.h"
#include "core/utils/import_file.h"
#include "fuzz_support.h"
#include "globals/models/properties.h"
#include "globals/models/universal_script.h"

namespace {
const QByteArray& templateBytes() {
  static const QByteArray bytes = [] {
    QFile file(QStringLiteral(KESTRIVANE_DOCX_TEMPLATE));
    if (!file.open(QIODevice::ReadOnly)) std::abort();
    return file.readAll();
  }();
  return bytes;
}

// What XML 1.0 text can carry: the writer drops the rest.
QString carried(const QString& text) {
  QString out;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text.at(i);
    if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
      out += c;
      out += text.at(++i);
    } else if (!c.isSurrogate() && c.unicode() != 0xFFFE && c.unicode() != 0xFFFF &&
               (c.unicode() >= 0x20 || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r'))) {
      out += c;
    }
  }
  return out;
}
}  // namespace

int fuzzOne(const uint8_t* data, size_t size) {
  QString text;
  try {
    text = DocxHelper::textOf(FuzzSupport::bytes(data, size));
  } catch (const std::runtime_error&) {
    return 0;
  }
  try {
    UniversalScript script(QStringLiteral("Imported"), Properties::defaults(), nullptr, ImportFile::documentData(text));
  } catch (const std::invalid_argument& e) {
    std::fprintf(stderr, "%s\n", e.what());
    FUZZ_CHECK(!"an imported DOCX file gives a script that opens");
  }
  const QByteArray written = DocxHelper::fillTemplate(templateBytes(), text.split(QLatin1Char('\n')));
  FUZZ_CHECK(DocxHelper::textOf(written) == carried(text));
  return 0;
}

KESTRIVANE_FUZZ_MAIN()
