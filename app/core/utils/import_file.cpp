/*
 * Reads import files under a size ceiling and turns their text into the form a script holds.
 * readNow checks the size before and after reading and throws LoadError through refuseSize, and
 * read wraps it in a coroutine that finishes without suspending. scriptText normalises line ends
 * and drops control characters. lineCount counts the lines scriptText would produce, without
 * needing the text normalised first, and checkLineCount refuses counts over maxLines. documentData
 * wraps the text in a single-insert operation list, escaping it by hand into a buffer sized
 * exactly in a first pass.
 */
#include "core/utils/import_file.h"

#include <QFileInfo>
#include <algorithm>
#include <stdexcept>
#include <string>
#include <string_view>
#include "core/utils/file_helper.h"
#include "core/utils/load_error.h"

namespace {
// The limit is reported in whole MiB, rounded down by the shift: 8388608 bytes gives "8 MiB" and a
// limit of 8, the unit LoadErrorKind::tooLarge documents.
[[noreturn]] void refuseSize(qint64 maxBytes) {
  throw LoadError(LoadErrorKind::tooLarge, "The file is larger than " + std::to_string(maxBytes >> 20) + " MiB",
                  maxBytes >> 20);
}
}  // namespace

// Nothing is awaited, so the whole read runs synchronously on the caller's thread before the task
// completes.
QCoro::Task<QByteArray> ImportFile::read(QString location, qint64 maxBytes) { co_return readNow(location, maxBytes); }

QByteArray ImportFile::readNow(const QString& location, qint64 maxBytes) {
  // A storage-framework document tells its size only once read; a path tells it before.
  if (!FileHelper::isSafPath(location)) {
    // A path that does not exist passes this check and is left to readBytes to report.
    const QFileInfo info(location);
    if (info.exists() && info.size() > maxBytes) refuseSize(maxBytes);
  }
  QByteArray bytes = FileHelper::readBytes(location);
  // Checked again after reading, since a storage-framework document has no size until read and a
  // plain file may have grown since the first check.
  if (bytes.size() > maxBytes) refuseSize(maxBytes);
  return bytes;
}

QString ImportFile::scriptText(QString text) {
  // The text's UTF-16 units are read directly, so a surrogate pair passes through as two units
  // that are never line ends or controls.
  const char16_t* const begin = reinterpret_cast<const char16_t*>(text.constData());
  const char16_t* const end = begin + text.size();
  const char16_t* c = begin;
  while (c < end && !isOtherLineEnd(*c) && !isDroppedControl(*c)) ++c;
  // Taken by value, so returning it unchanged costs no copy of the characters.
  if (c == end) return text;  // the usual case: nothing to change, no copy
  // Sized for the worst case: output never grows, as each unit maps to at most one unit; the
  // excess is cut off by the truncate below.
  QString out(text.size(), Qt::Uninitialized);
  char16_t* p = std::copy(begin, c, reinterpret_cast<char16_t*>(out.data()));
  for (; c < end; ++c) {
    // Example: "a\r\nb\rc" becomes "a\nb\nc": the CR of the pair is skipped here, its LF is copied
    // as an ordinary character, and the lone CR becomes an LF.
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

// Each lookup is by position: 'C' reads capitals[2], 'c' reads smalls[2], and 0xA0 to 0xDF index
// upper from 0. Bytes in no table or case fall to the default, which keeps printable ASCII as
// itself and gives 0 for the rest.
char16_t ImportFile::symbolFontCharacter(unsigned char byte) {
  // Its letters are Greek, in the order of the Latin ones they stand in for.
  static constexpr char16_t capitals[] = u"\u0391\u0392\u03A7\u0394\u0395\u03A6\u0393\u0397\u0399\u03D1\u039A\u039B\u039C"
                                         u"\u039D\u039F\u03A0\u0398\u03A1\u03A3\u03A4\u03A5\u03C2\u03A9\u039E\u03A8\u0396";
  static constexpr char16_t smalls[] = u"\u03B1\u03B2\u03C7\u03B4\u03B5\u03C6\u03B3\u03B7\u03B9\u03D5\u03BA\u03BB\u03BC"
                                       u"\u03BD\u03BF\u03C0\u03B8\u03C1\u03C3\u03C4\u03C5\u03D6\u03C9\u03BE\u03C8\u03B6";
  // 0xA0 to 0xDF: signs, arrows and the set symbols.
  static constexpr char16_t upper[] =
      u"\u20AC\u03D2\u2032\u2264\u2044\u221E\u0192\u2663\u2666\u2665\u2660\u2194\u2190\u2191\u2192\u2193"
      u"\u00B0\u00B1\u2033\u2265\u00D7\u221D\u2202\u2022\u00F7\u2260\u2261\u2248\u2026\0\0\0"
      u"\u2135\u2111\u211C\u2118\u2297\u2295\u2205\u2229\u222A\u2283\u2287\u2284\u2282\u2286\u2208\u2209"
      u"\u2220\u2207\u00AE\u00A9\u2122\u220F\u221A\u22C5\u00AC\u2227\u2228\u21D4\u21D0\u21D1\u21D2\u21D3";
  if (byte >= 'A' && byte <= 'Z') return capitals[byte - 'A'];
  if (byte >= 'a' && byte <= 'z') return smalls[byte - 'a'];
  if (byte >= 0xA0 && byte <= 0xDF) return upper[byte - 0xA0];
  switch (byte) {
    case '"': return 0x2200;
    case '$': return 0x2203;
    case '\'': return 0x220B;
    case '*': return 0x2217;
    case '-': return 0x2212;
    case '@': return 0x2245;
    case '\\': return 0x2234;
    case '^': return 0x22A5;
    case '~': return 0x223C;
    case 0xE0: return 0x25CA;
    case 0xE1: return 0x2329;
    case 0xE5: return 0x2211;
    case 0xF1: return 0x232A;
    case 0xF2: return 0x222B;
    default: return byte >= 0x20 && byte < 0x7F ? byte : 0;
  }
}

void ImportFile::checkLineCount(qint64 lines) {
  // Exactly maxLines lines is still accepted; the limit goes into the error as its count.
  if (lines > maxLines)
    throw LoadError(LoadErrorKind::tooManyLines,
                    "The file holds " + std::to_string(lines) + " lines, more than " + std::to_string(maxLines), maxLines);
}

// Example: a"b gives [{"insert":"a\"b\n"}], 12 head units, the 3 characters, 1 extra for the
// escape and 5 tail units, 21 in all.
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
  // The buffer is exactly the output length, so the writes through p below fill it without a
  // bounds check and no truncate is needed.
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
