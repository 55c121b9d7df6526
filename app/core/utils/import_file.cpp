#include "core/utils/import_file.h"

#include <QFileInfo>
#include <algorithm>
#include <stdexcept>
#include <string>
#include <string_view>
#include "core/utils/file_helper.h"
#include "core/utils/load_error.h"

namespace {
[[noreturn]] void refuseSize(qint64 maxBytes) {
  throw LoadError(LoadErrorKind::tooLarge, "The file is larger than " + std::to_string(maxBytes >> 20) + " MiB",
                  maxBytes >> 20);
}
}  // namespace

QCoro::Task<QByteArray> ImportFile::read(QString location, qint64 maxBytes) { co_return readNow(location, maxBytes); }

QByteArray ImportFile::readNow(const QString& location, qint64 maxBytes) {
  // A storage-framework document tells its size only once read; a path tells it before.
  if (!FileHelper::isSafPath(location)) {
    const QFileInfo info(location);
    if (info.exists() && info.size() > maxBytes) refuseSize(maxBytes);
  }
  QByteArray bytes = FileHelper::readBytes(location);
  if (bytes.size() > maxBytes) refuseSize(maxBytes);
  return bytes;
}

namespace {
// Characters that end a line in a script besides the line feed itself; a CR is one unless a line
// feed follows it (the pair ends one line).
bool isOtherLineEnd(char16_t c) { return c == '\r' || c == 0x2028 || c == 0x2029 || c == 0x85 || c == 0x0B; }
bool isDroppedControl(char16_t c) { return (c < 0x20 && c != '\t' && c != '\n' && !isOtherLineEnd(c)) || c == 0x7F; }
}  // namespace

QString ImportFile::scriptText(QString text) {
  const char16_t* const begin = reinterpret_cast<const char16_t*>(text.constData());
  const char16_t* const end = begin + text.size();
  const char16_t* c = begin;
  while (c < end && !isOtherLineEnd(*c) && !isDroppedControl(*c)) ++c;
  if (c == end) return text;  // the usual case: nothing to change, no copy
  QString out(text.size(), Qt::Uninitialized);
  char16_t* p = std::copy(begin, c, reinterpret_cast<char16_t*>(out.data()));
  for (; c < end; ++c) {
    if (*c == '\r' && c + 1 < end && c[1] == '\n') continue;  // the pair's line feed follows
    if (isOtherLineEnd(*c)) *p++ = '\n';
    else if (!isDroppedControl(*c)) *p++ = *c;
  }
  out.truncate(p - reinterpret_cast<const char16_t*>(out.constData()));
  return out;
}

qint64 ImportFile::lineCount(const QString& text) {
  qint64 lines = 1;
  const char16_t* const begin = reinterpret_cast<const char16_t*>(text.constData());
  const char16_t* const end = begin + text.size();
  for (const char16_t* c = begin; c < end; ++c)
    if (*c == '\n' || (isOtherLineEnd(*c) && !(*c == '\r' && c + 1 < end && c[1] == '\n'))) ++lines;
  return lines;
}

void ImportFile::checkLineCount(qint64 lines) {
  if (lines > maxLines)
    throw LoadError(LoadErrorKind::tooManyLines,
                    "The file holds " + std::to_string(lines) + " lines, more than " + std::to_string(maxLines), maxLines);
}

QString ImportFile::documentData(const QString& text) {
  // Written directly rather than through the JSON library: imports run to megabytes, and this one
  // shape needs only the escapes of a JSON string, spelt as the library spells them.
  constexpr std::u16string_view head = u"[{\"insert\":\"", tail = u"\\n\"}]";
  static const char16_t hex[] = u"0123456789abcdef";
  auto escapeLength = [](char16_t c) -> qsizetype {
    if (c >= 0x20 && c != '"' && c != '\\') return 1;
    return (c == '"' || c == '\\' || c == '\n' || c == '\r' || c == '\t' || c == '\b' || c == '\f') ? 2 : 6;
  };
  const char16_t* const begin = reinterpret_cast<const char16_t*>(text.constData());
  const char16_t* const end = begin + text.size();
  qsizetype escapes = 0;
  for (const char16_t* c = begin; c < end; ++c)
    if (*c < 0x20 || *c == '"' || *c == '\\') escapes += escapeLength(*c) - 1;
  QString out(qsizetype(head.size() + tail.size()) + text.size() + escapes, Qt::Uninitialized);
  char16_t* p = reinterpret_cast<char16_t*>(out.data());
  auto put = [&p](std::u16string_view part) {
    for (const char16_t c : part) *p++ = c;
  };
  put(head);
  for (const char16_t* c = begin; c < end;) {
    // Runs without anything to escape are copied whole.
    const char16_t* run = c;
    while (c < end && *c >= 0x20 && *c != '"' && *c != '\\') ++c;
    p = std::copy(run, c, p);
    if (c == end) break;
    const char16_t special = *c++;
    if (escapeLength(special) == 2) {
      *p++ = '\\';
      *p++ = special == '"' ? u'"' : special == '\\' ? u'\\' : special == '\n' ? u'n' : special == '\r' ? u'r'
           : special == '\t' ? u't' : special == '\b' ? u'b' : u'f';
    } else {
      put(u"\\u00");
      *p++ = hex[special >> 4];
      *p++ = hex[special & 0xF];
    }
  }
  put(tail);
  return out;
}
