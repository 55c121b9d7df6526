// The DOCX import from an archive in memory: refused with a clear error, or read into lines that a
// script opens; the lines written into the template read back to the same lines.
#include <QFile>
#include <QTextDocument>
#include <fuzzer/FuzzedDataProvider.h>
#include <zip.h>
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

// An archive holding xml as its word/document.xml, stored as it is: mutations of the archive itself
// rarely survive its checksums, so most inputs reach the XML reader this way.
QByteArray archiveOf(const std::string& xml) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_t* zip = zip_open_from_source(source, ZIP_TRUNCATE, &error);
  if (!zip) std::abort();
  zip_source_keep(source);
  zip_source_t* entry = zip_source_buffer(zip, xml.data(), xml.size(), 0);
  const zip_int64_t index = zip_file_add(zip, "word/document.xml", entry, 0);
  zip_set_file_compression(zip, zip_uint64_t(index), ZIP_CM_STORE, 0);
  if (zip_close(zip) != 0 || zip_source_open(source) != 0) std::abort();
  QByteArray out;
  char chunk[4096];
  for (zip_int64_t read; (read = zip_source_read(source, chunk, sizeof chunk)) > 0;) out.append(chunk, qsizetype(read));
  zip_source_close(source);
  zip_source_free(source);
  return out;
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
  // The first byte: odd for an archive as it comes, even for the document's XML alone.
  FuzzedDataProvider input(data, size);
  const bool whole = input.ConsumeIntegral<uint8_t>() & 1;
  const std::string rest = input.ConsumeRemainingBytesAsString();
  const QByteArray docx = whole ? QByteArray::fromStdString(rest) : archiveOf(rest);
  QString text;
  try {
    text = DocxHelper::textOf(docx);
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
