#include "core/utils/docx_helper.h"

#include <pugixml.hpp>
#include <atomic>
#include <array>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>
#include "core/utils/import_file.h"
#include "core/utils/load_error.h"
#include "core/utils/misc_helper_assets.h"
#include "core/utils/zip_library.h"

namespace {
const char* const documentEntry = "word/document.xml";
const char* const numberingEntry = "word/numbering.xml";

// The parsed tree of a file from outside gets at most this much memory. Word's own markup needs about
// five bytes of tree per byte of XML, so this takes any script of up to some twenty million words; a file
// of nothing but empty elements would need sixteen per byte and is refused long before memory runs out.
constexpr qint64 treeBytesLimit = qint64(1) << 30;

// pugixml takes its memory through these, so that a parse can be given a ceiling.
thread_local qint64 treeBudget = -1;  // no ceiling outside a parse of outside input
constexpr size_t allocationHeader = 16;

void* budgetedAllocate(size_t size) {
  const qint64 cost = qint64(size + allocationHeader);
  if (treeBudget >= 0) {
    if (cost > treeBudget) return nullptr;
    treeBudget -= cost;
  }
  auto* base = static_cast<unsigned char*>(std::malloc(size + allocationHeader));
  if (!base) return nullptr;
  std::memcpy(base, &size, sizeof size);
  return base + allocationHeader;
}

void budgetedDeallocate(void* pointer) {
  if (!pointer) return;
  unsigned char* base = static_cast<unsigned char*>(pointer) - allocationHeader;
  size_t size = 0;
  std::memcpy(&size, base, sizeof size);
  if (treeBudget >= 0) treeBudget += qint64(size + allocationHeader);
  std::free(base);
}

// Installed when the library loads, before any tree exists: pugixml must free with the functions
// it allocated with.
const bool budgetedMemoryInstalled = [] {
  pugi::set_memory_management_functions(budgetedAllocate, budgetedDeallocate);
  return true;
}();

class TreeBudget {
 public:
  explicit TreeBudget(qint64 bytes) { treeBudget = bytes; }
  ~TreeBudget() { treeBudget = -1; }
};

[[noreturn]] void fail(const std::string& what) { throw LoadError(LoadErrorKind::damagedDocx, what); }
// The export's own faults (its template, memory) are no fault of a file being read.
[[noreturn]] void failWrite(const std::string& what) { throw std::runtime_error(what); }
[[noreturn]] void failTooLarge(const std::string& what) {
  throw LoadError(LoadErrorKind::tooLarge, what, DocxHelper::maxUnpackedBytes >> 20);
}
void checkCancel(const std::atomic<bool>* cancel) {
  if (cancel && cancel->load(std::memory_order_relaxed)) throw LoadError(LoadErrorKind::cancelled, "Cancelled");
}

std::string_view localName(const char* name) {
  const char* local = name;
  const char* p = name;
  for (; *p; ++p)
    if (*p == ':') local = p + 1;
  return std::string_view(local, size_t(p - local));
}

// An archive opened for reading from bytes in memory; the bytes must outlive it.
class ReadArchive {
 public:
  ReadArchive(const char* data, qint64 size) {
    zip_error_t error;
    libzip().zip_error_init(&error);
    zip_source_t* source = libzip().zip_source_buffer_create(data, zip_uint64_t(size), 0, &error);
    if (source) _zip = libzip().zip_open_from_source(source, ZIP_RDONLY, &error);
    if (!_zip) {
      const std::string reason = libzip().zip_error_strerror(&error);
      libzip().zip_error_fini(&error);
      if (source) libzip().zip_source_free(source);
      fail("Not a ZIP archive: " + reason);
    }
    libzip().zip_error_fini(&error);  // the archive owns the source from here on
  }
  ~ReadArchive() { libzip().zip_discard(_zip); }
  ReadArchive(const ReadArchive&) = delete;
  ReadArchive& operator=(const ReadArchive&) = delete;

  zip_t* zip() const { return _zip; }

 private:
  zip_t* _zip = nullptr;
};

// The index of the first file entry named exactly name, or -1.
zip_int64_t findEntry(zip_t* zip, const char* name) {
  const zip_int64_t count = libzip().zip_get_num_entries(zip, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* entry = libzip().zip_get_name(zip, zip_uint64_t(i), ZIP_FL_ENC_RAW);
    if (entry && std::strcmp(entry, name) == 0) return i;
  }
  return -1;
}

// What the entries say they unpack to, refused above the ceiling before anything is unpacked.
void checkDeclaredSizes(zip_t* zip) {
  const zip_int64_t count = libzip().zip_get_num_entries(zip, 0);
  qint64 total = 0;
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t stat;
    libzip().zip_stat_init(&stat);
    if (libzip().zip_stat_index(zip, zip_uint64_t(i), 0, &stat) != 0) fail("The DOCX archive cannot be read");
    if ((stat.valid & ZIP_STAT_SIZE) && stat.size > zip_uint64_t(DocxHelper::maxUnpackedBytes)) total = -1;
    else if (stat.valid & ZIP_STAT_SIZE) total += qint64(stat.size);
    if (total < 0 || total > DocxHelper::maxUnpackedBytes) failTooLarge("The DOCX file unpacks to more than 256 MiB");
  }
}

[[noreturn]] void failEntry(const char* what, const char* name, const char* reason) {
  std::string message(what);
  message.append(name).append(": ").append(reason ? reason : "");
  fail(message);
}

// The entry's bytes, never more than the ceiling, whatever its header says.
std::string readEntry(zip_t* zip, zip_int64_t index, const char* name = documentEntry) {
  zip_stat_t stat;
  libzip().zip_stat_init(&stat);
  const bool sized = libzip().zip_stat_index(zip, zip_uint64_t(index), 0, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE);
  zip_file_t* file = libzip().zip_fopen_index(zip, zip_uint64_t(index), 0);
  if (!file) failEntry("Cannot open ", name, libzip().zip_error_strerror(libzip().zip_get_error(zip)));
  std::string data;
  // Read straight into place: the declared size first, then more only if the entry holds more.
  size_t filled = 0;
  data.resize(sized ? size_t(std::min<zip_uint64_t>(stat.size, zip_uint64_t(DocxHelper::maxUnpackedBytes))) + 1 : 1 << 16);
  for (;;) {
    const zip_int64_t read = libzip().zip_fread(file, data.data() + filled, data.size() - filled);
    if (read < 0) {
      const std::string reason = libzip().zip_error_strerror(libzip().zip_file_get_error(file));
      libzip().zip_fclose(file);
      failEntry("Cannot unpack ", name, reason.c_str());
    }
    if (read == 0) break;
    filled += size_t(read);
    if (qint64(filled) > DocxHelper::maxUnpackedBytes) {
      libzip().zip_fclose(file);
      failTooLarge("The DOCX file unpacks to more than 256 MiB");
    }
    if (filled == data.size()) data.resize(std::min<size_t>(data.size() * 2, size_t(DocxHelper::maxUnpackedBytes) + 1));
  }
  libzip().zip_fclose(file);
  data.resize(filled);
  return data;
}

bool attributeIs(pugi::xml_node node, std::string_view name, std::string_view value) {
  for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute())
    if (localName(a.name()) == name) return value == a.value();
  return false;
}

std::string_view attributeOf(pugi::xml_node node, std::string_view name) {
  for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute())
    if (localName(a.name()) == name) return a.value();
  return {};
}

pugi::xml_node elementNamed(pugi::xml_node parent, std::string_view name) {
  for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling())
    if (child.type() == pugi::node_element && localName(child.name()) == name) return child;
  return {};
}

// A switch of the run's properties: on when present, unless its value turns it off.
bool switchedOn(pugi::xml_node properties, std::string_view name) {
  const pugi::xml_node element = elementNamed(properties, name);
  if (!element) return false;
  const std::string_view value = attributeOf(element, "val");
  return value != "0" && value != "false" && value != "off";
}

void appendUtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += char(code);
  } else if (code < 0x800) {
    out += char(0xC0 | (code >> 6));
    out += char(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += char(0xE0 | (code >> 12));
    out += char(0x80 | ((code >> 6) & 0x3F));
    out += char(0x80 | (code & 0x3F));
  } else {
    out += char(0xF0 | (code >> 18));
    out += char(0x80 | ((code >> 12) & 0x3F));
    out += char(0x80 | ((code >> 6) & 0x3F));
    out += char(0x80 | (code & 0x3F));
  }
}

// The character a symbol element stands for. Symbol fonts put their characters at F000 plus the
// byte; the symbol font's own bytes have Unicode characters, the other symbol fonts' are kept as
// they are, and a byte of an ordinary font is that byte's character.
char32_t symbolCharacter(pugi::xml_node sym) {
  const std::string code(attributeOf(sym, "char"));
  char* rest = nullptr;
  const unsigned long value = std::strtoul(code.c_str(), &rest, 16);
  if (code.empty() || *rest || value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  const std::string_view font = attributeOf(sym, "font");
  const bool symbolFont = font.size() >= 6 && QByteArrayView(font.data(), 6).compare("Symbol", Qt::CaseInsensitive) == 0;
  if (value >= 0xF020 && value <= 0xF0FF) {
    const auto byte = static_cast<unsigned char>(value - 0xF000);
    if (symbolFont) return ImportFile::symbolFontCharacter(byte) ? ImportFile::symbolFontCharacter(byte) : char32_t(value);
    const bool dingbats = font.find("ing") != std::string_view::npos || font.find("ebd") != std::string_view::npos;
    if (!dingbats && (byte < 0x7F || byte >= 0xA0)) return byte;
    return char32_t(value);
  }
  if (symbolFont && value < 0x100 && ImportFile::symbolFontCharacter(static_cast<unsigned char>(value)))
    return ImportFile::symbolFontCharacter(static_cast<unsigned char>(value));
  return char32_t(value);
}

// The line ends among UTF-8 text, as ImportFile::lineCount counts them.
qint64 lineEndsIn(std::string_view text) {
  qint64 count = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\n' || c == 0x0B || (c == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))) ++count;
    else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x85) ++count;
    else if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
             (static_cast<unsigned char>(text[i + 2]) == 0xA8 || static_cast<unsigned char>(text[i + 2]) == 0xA9))
      ++count;
  }
  return count;
}

// The list labels a word processor shows before numbered and bulleted paragraphs, worked out from
// the numbering part as the paragraphs come.
class ListLabels {
 public:
  void read(pugi::xml_node numbering) {
    for (pugi::xml_node node = numbering.first_child(); node; node = node.next_sibling()) {
      const std::string_view name = localName(node.name());
      if (name == "abstractNum") {
        Levels& levels = _abstract[std::string(attributeOf(node, "abstractNumId"))];
        for (pugi::xml_node lvl = node.first_child(); lvl; lvl = lvl.next_sibling()) {
          if (localName(lvl.name()) != "lvl") continue;
          const int index = std::atoi(std::string(attributeOf(lvl, "ilvl")).c_str());
          if (index < 0 || index >= levelCount) continue;
          Level& level = levels[size_t(index)];
          level.format = attributeOf(elementNamed(lvl, "numFmt"), "val");
          level.text = attributeOf(elementNamed(lvl, "lvlText"), "val");
          level.suffix = attributeOf(elementNamed(lvl, "suff"), "val");
          if (const pugi::xml_node start = elementNamed(lvl, "start"))
            level.start = std::atoi(std::string(attributeOf(start, "val")).c_str());
          const std::string_view font = attributeOf(elementNamed(elementNamed(lvl, "rPr"), "rFonts"), "ascii");
          level.symbolFont = font.size() >= 6 && QByteArrayView(font.data(), 6).compare("Symbol", Qt::CaseInsensitive) == 0;
        }
      } else if (name == "num") {
        List& list = _lists[std::string(attributeOf(node, "numId"))];
        list.abstract = attributeOf(elementNamed(node, "abstractNumId"), "val");
        for (pugi::xml_node over = node.first_child(); over; over = over.next_sibling()) {
          if (localName(over.name()) != "lvlOverride") continue;
          const int index = std::atoi(std::string(attributeOf(over, "ilvl")).c_str());
          if (const pugi::xml_node start = elementNamed(over, "startOverride"); start && index >= 0 && index < levelCount)
            list.startOverride[size_t(index)] = std::atoi(std::string(attributeOf(start, "val")).c_str());
        }
      }
    }
  }

  // The label of a paragraph with these numbering properties, counting it; empty for none.
  std::string next(pugi::xml_node numPr) {
    if (!numPr) return {};
    const std::string id(attributeOf(elementNamed(numPr, "numId"), "val"));
    const int index = std::atoi(std::string(attributeOf(elementNamed(numPr, "ilvl"), "val")).c_str());
    const auto list = _lists.find(id);
    if (list == _lists.end() || index < 0 || index >= levelCount) return {};
    const auto levels = _abstract.find(list->second.abstract);
    if (levels == _abstract.end()) return {};
    std::array<int, levelCount>& counters = list->second.counters;
    auto startOf = [&](int i) {
      const int over = list->second.startOverride[size_t(i)];
      return over >= 0 ? over : levels->second[size_t(i)].start;
    };
    counters[size_t(index)] = counters[size_t(index)] < 0 ? startOf(index) : counters[size_t(index)] + 1;
    for (int deeper = index + 1; deeper < levelCount; ++deeper) counters[size_t(deeper)] = -1;
    const Level& level = levels->second[size_t(index)];
    if (level.format == "none" || level.text.empty()) return {};
    std::string label;
    if (level.format == "bullet") {
      label = bulletText(level);
    } else {
      for (size_t i = 0; i < level.text.size(); ++i) {
        const char c = level.text[i];
        if (c == '%' && i + 1 < level.text.size() && level.text[i + 1] >= '1' && level.text[i + 1] <= '9') {
          const int referred = level.text[++i] - '1';
          const int value = counters[size_t(referred)] < 0 ? startOf(referred) : counters[size_t(referred)];
          label += formatted(value, levels->second[size_t(referred)].format);
        } else {
          label += c;
        }
      }
    }
    label += level.suffix == "space" ? " " : level.suffix == "nothing" ? "" : "\t";
    return label;
  }

 private:
  static constexpr int levelCount = 9;
  struct Level {
    std::string format = "decimal", text, suffix;
    int start = 1;
    bool symbolFont = false;
  };
  using Levels = std::array<Level, levelCount>;
  struct List {
    std::string abstract;
    std::array<int, levelCount> counters = [] {
      std::array<int, levelCount> all;
      all.fill(-1);
      return all;
    }();
    std::array<int, levelCount> startOverride = counters;
  };

  // A bullet given as a symbol font's character is that character where it has one, else a bullet.
  static std::string bulletText(const Level& level) {
    const QString text = QString::fromStdString(level.text);
    std::string out;
    for (const QChar c : text) {
      const char16_t unit = c.unicode();
      if (unit >= 0xF020 && unit <= 0xF0FF) {
        const char16_t mapped = level.symbolFont ? ImportFile::symbolFontCharacter(static_cast<unsigned char>(unit - 0xF000)) : 0;
        appendUtf8(out, mapped ? mapped : 0x2022);
      } else {
        appendUtf8(out, unit);
      }
    }
    return out;
  }

  static std::string roman(int value) {
    static const std::pair<int, const char*> digits[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"},
                                                         {100, "c"},  {90, "xc"},  {50, "l"},  {40, "xl"},
                                                         {10, "x"},   {9, "ix"},   {5, "v"},   {4, "iv"}, {1, "i"}};
    std::string out;
    for (const auto& [size, digit] : digits)
      while (value >= size && out.size() < 64) {
        out += digit;
        value -= size;
      }
    return out;
  }

  static std::string formatted(int value, std::string_view format) {
    if (value < 0) value = 0;
    auto upper = [](std::string text) {
      for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
      return text;
    };
    if ((format == "lowerLetter" || format == "upperLetter") && value > 0) {
      // a to z, then aa to zz, and so on.
      const std::string letters(size_t((value - 1) / 26 + 1) > 64 ? 64 : size_t((value - 1) / 26 + 1),
                                char('a' + (value - 1) % 26));
      return format == "upperLetter" ? upper(letters) : letters;
    }
    if ((format == "lowerRoman" || format == "upperRoman") && value > 0 && value < 4000)
      return format == "upperRoman" ? upper(roman(value)) : roman(value);
    if (format == "decimalZero" && value < 10) return "0" + std::to_string(value);
    return std::to_string(value);
  }

  std::unordered_map<std::string, Levels> _abstract;
  std::unordered_map<std::string, List> _lists;
};

// One line per paragraph, in document order. A paragraph's text is that of the runs whose nearest
// paragraph it is, so a paragraph inside another (a text box) is not repeated in the outer one; the
// fallback copy of alternate content is passed over, as its text is already in the chosen copy. A
// run's tab and breaks stand between its texts, so that no two words run together; hidden runs are
// left out, and so is what tracked changes took away (deletions, a moved text's old place, deleted
// table rows). A paragraph whose mark was deleted or hidden runs on into the next, as a word
// processor shows it. A page break starts a new line but never makes an empty one.
QString textOfDocumentXml(std::string& xml, ListLabels& labels, const std::atomic<bool>* cancel) {
  if (!QByteArrayView(xml.data(), qsizetype(xml.size())).isValidUtf8()) fail("word/document.xml is not UTF-8");
  const TreeBudget budget(treeBytesLimit);
  pugi::xml_document document;
  // No document type is ever read: its declarations are skipped and its entities left unexpanded.
  const pugi::xml_parse_result parsed =
      document.load_buffer_inplace(xml.data(), xml.size(), pugi::parse_default | pugi::parse_ws_pcdata, pugi::encoding_utf8);
  if (parsed.status == pugi::status_out_of_memory) failTooLarge("word/document.xml is too large to read");
  if (!parsed) fail(std::string("word/document.xml is not well-formed XML: ") + parsed.description());

  struct Frame {
    qsizetype line;  // the nearest paragraph's line, -1 outside any
    bool inText;
  };
  struct Line {
    std::string text;
    size_t labelSize = 0;        // the list label at the start of the text
    bool joinsNext = false;      // the paragraph mark is gone: the text goes on in the next line
    bool pageBreak = false;      // a page break waits for more of the paragraph to start a new line
    bool onlyPageBreak = false;  // the paragraph held nothing but a page break so far
  };
  checkCancel(cancel);
  std::vector<Line> lines;
  qint64 lineCount = 0;  // with the breaks inside paragraphs
  auto addLines = [&lineCount](qint64 count) {
    lineCount += count;
    ImportFile::checkLineCount(lineCount);
  };
  auto put = [&](qsizetype index, std::string_view text) {
    Line& line = lines[size_t(index)];
    if (line.pageBreak) {
      addLines(1);
      line.text += '\n';
      line.pageBreak = false;
    }
    line.onlyPageBreak = false;
    line.text += text;
  };
  qint64 steps = 0;
  std::vector<Frame> frames{{-1, false}};  // for the children of the current node's parent
  pugi::xml_node node = document.first_child();
  while (node) {
    if ((++steps & 0xFFFF) == 0) checkCancel(cancel);
    const Frame context = frames.back();
    bool descend = false;
    Frame inner = context;
    if (node.type() == pugi::node_element) {
      if (frames.size() > size_t(DocxHelper::maxNesting))
        fail("word/document.xml nests deeper than " + std::to_string(DocxHelper::maxNesting) + " elements");
      const std::string_view name = localName(node.name());
      const bool fallback = name == "Fallback" && localName(node.parent().name()) == "AlternateContent";
      // Text no word processor shows, and text a tracked change took away. Inside properties the
      // same names only mark a paragraph mark or row as changed; they hold no text either way.
      const bool hidden = name == "r" && switchedOn(elementNamed(node, "rPr"), "vanish");
      const bool removed = name == "del" || name == "moveFrom" ||
                           (name == "tr" && elementNamed(elementNamed(node, "trPr"), "del"));
      if (!fallback && !hidden && !removed) {
        descend = true;
        if (name == "p") {
          const pugi::xml_node properties = elementNamed(node, "pPr");
          const pugi::xml_node mark = elementNamed(properties, "rPr");
          // A deleted mark takes the paragraph's numbering with it; a hidden one only the line end.
          const bool markRemoved = elementNamed(mark, "del") || elementNamed(mark, "moveFrom");
          Line line;
          line.joinsNext = markRemoved || switchedOn(mark, "vanish") || switchedOn(mark, "specialVanish");
          if (!line.joinsNext) addLines(1);
          if (!markRemoved) line.text = labels.next(elementNamed(properties, "numPr"));
          line.labelSize = line.text.size();
          lines.push_back(std::move(line));
          inner = {qsizetype(lines.size()) - 1, false};
        } else if (name == "t") {
          inner.inText = true;
        } else if (context.line >= 0 && localName(node.parent().name()) == "r") {
          // Only inside a run: a paragraph's tab stops are "tab" elements too.
          Line& line = lines[size_t(context.line)];
          if (name == "tab" || name == "ptab") {
            put(context.line, "\t");
          } else if (name == "noBreakHyphen") {
            put(context.line, "\u2011");
          } else if (name == "sym") {
            std::string symbol;
            if (const char32_t code = symbolCharacter(node)) appendUtf8(symbol, code);
            put(context.line, symbol);
          } else if (name == "br" && attributeIs(node, "type", "page")) {
            if (line.text.empty()) line.onlyPageBreak = true;
            else if (line.text.back() != '\n') line.pageBreak = true;
          } else if (name == "br" || name == "cr") {
            put(context.line, "\n");
            addLines(1);
          }
        }
      }
    } else if ((node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) && context.inText &&
               context.line >= 0) {
      const std::string_view value = node.value();
      addLines(lineEndsIn(value));
      put(context.line, value);
    }
    if (descend && node.first_child()) {
      frames.push_back(inner);
      node = node.first_child();
      continue;
    }
    while (node && !node.next_sibling()) {
      node = node.parent();
      frames.pop_back();
      if (frames.empty()) node = pugi::xml_node();
    }
    if (node) node = node.next_sibling();
  }

  size_t size = lines.size();
  for (const Line& line : lines) size += line.text.size();
  std::string text;
  text.reserve(size);
  bool first = true;
  std::string carried;  // the text of paragraphs that run on into the next line, after its label
  for (const Line& line : lines) {
    if (line.onlyPageBreak && line.text.empty()) continue;
    if (line.joinsNext) {
      carried += line.text;
      continue;
    }
    if (!first) text += '\n';
    first = false;
    text.append(line.text, 0, line.labelSize).append(carried).append(line.text, line.labelSize);
    carried.clear();
  }
  if (!carried.empty()) text.append(first ? "" : "\n").append(carried);
  return QString::fromStdString(text);
}

}  // namespace

QString DocxHelper::textOf(const QByteArray& bytes, const std::atomic<bool>* cancel) {
  if (bytes.size() > DocxHelper::maxUnpackedBytes) failTooLarge("The DOCX file is larger than 256 MiB");
  if (bytes.isEmpty()) fail("Not a ZIP archive: the file is empty");
  const ReadArchive archive(bytes.constData(), bytes.size());
  checkDeclaredSizes(archive.zip());
  const zip_int64_t index = findEntry(archive.zip(), documentEntry);
  if (index < 0) return {};
  ListLabels labels;
  if (const zip_int64_t numbering = findEntry(archive.zip(), numberingEntry); numbering >= 0) {
    std::string xml = readEntry(archive.zip(), numbering, numberingEntry);
    const TreeBudget budget(treeBytesLimit);
    pugi::xml_document document;
    // A numbering part that cannot be read only costs the labels.
    if (document.load_buffer_inplace(xml.data(), xml.size(), pugi::parse_default, pugi::encoding_utf8))
      labels.read(document.document_element());
  }
  std::string xml = readEntry(archive.zip(), index);
  QString text = ImportFile::scriptText(textOfDocumentXml(xml, labels, cancel));
  ImportFile::checkLineCount(ImportFile::lineCount(text));
  return text;
}

namespace {
// The line as XML 1.0 may carry it: control characters other than tab, unpaired surrogate halves
// and the two non-characters U+FFFE and U+FFFF are dropped.
std::string xmlText(const QString& line) {
  QString clean;
  clean.reserve(line.size());
  for (qsizetype i = 0; i < line.size(); ++i) {
    const QChar c = line.at(i);
    const char16_t u = c.unicode();
    if (c.isHighSurrogate() && i + 1 < line.size() && line.at(i + 1).isLowSurrogate()) {
      clean.append(c);
      clean.append(line.at(++i));
    } else if (c.isSurrogate() || u == 0xFFFE || u == 0xFFFF || (u < 0x20 && u != '\t' && u != '\n' && u != '\r')) {
      continue;
    } else {
      clean.append(c);
    }
  }
  return clean.toStdString();
}

pugi::xml_node childNamed(pugi::xml_node parent, std::string_view name) {
  for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling())
    if (child.type() == pugi::node_element && localName(child.name()) == name) return child;
  return {};
}

bool isControl(pugi::xml_node node, std::string_view tag) {
  if (node.type() != pugi::node_element || localName(node.name()) != "sdt") return false;
  const pugi::xml_node tagNode = childNamed(childNamed(node, "sdtPr"), "tag");
  for (pugi::xml_attribute a = tagNode.first_attribute(); a; a = a.next_attribute())
    if (localName(a.name()) == "val" && tag == a.value()) return true;
  return false;
}

// The content control with this tag: scope itself or its first descendant.
pugi::xml_node findControl(pugi::xml_node scope, std::string_view tag) {
  if (isControl(scope, tag)) return scope;
  return scope.find_node([tag](pugi::xml_node node) { return isControl(node, tag); });
}

void setLine(pugi::xml_node item, const QString& line) {
  const pugi::xml_node text = findControl(findControl(item, "multilinePlain"), "multilineText");
  pugi::xml_node content = childNamed(text, "sdtContent");
  if (!content) failWrite("The template's \"multilineText\" control has no content");
  // One run keeps the template's look; any further runs of its sample text go.
  pugi::xml_node run = childNamed(content, "r");
  if (!run) run = content.append_child("w:r");
  while (pugi::xml_node extra = run.next_sibling()) content.remove_child(extra);
  while (pugi::xml_node before = run.previous_sibling()) content.remove_child(before);
  pugi::xml_node t = childNamed(run, "t");
  if (!t) t = run.append_child("w:t");
  while (pugi::xml_node other = t.next_sibling()) run.remove_child(other);
  while (t.first_child()) t.remove_child(t.first_child());
  if (!t.attribute("xml:space")) t.append_attribute("xml:space");
  t.attribute("xml:space").set_value("preserve");
  t.append_child(pugi::node_pcdata).set_value(xmlText(line).c_str());
}

std::string filledDocumentXml(std::string xml, const QStringList& lines) {
  pugi::xml_document document;
  const pugi::xml_parse_result parsed =
      document.load_buffer_inplace(xml.data(), xml.size(), pugi::parse_default | pugi::parse_declaration, pugi::encoding_utf8);
  if (!parsed) failWrite(std::string("The template's document is not well-formed XML: ") + parsed.description());
  const pugi::xml_node list = findControl(document.document_element(), "multilineList");
  pugi::xml_node items = childNamed(list, "sdtContent");
  if (!items) failWrite("The template has no \"multilineList\" control");
  pugi::xml_node prototype;
  for (pugi::xml_node child = items.first_child(); child && !prototype; child = child.next_sibling())
    if (findControl(child, "multilinePlain") && findControl(findControl(child, "multilinePlain"), "multilineText"))
      prototype = child;
  if (!prototype) failWrite("The template's list holds no \"multilinePlain\" item with a \"multilineText\" control");
  for (const QString& line : lines) setLine(items.insert_copy_before(prototype, prototype), line);
  items.remove_child(prototype);

  struct Writer : pugi::xml_writer {
    std::string out;
    void write(const void* data, size_t size) override { out.append(static_cast<const char*>(data), size); }
  } writer;
  document.save(writer, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
  return std::move(writer.out);
}

QByteArray sourceBytes(zip_source_t* source) {
  if (libzip().zip_source_open(source) != 0) failWrite("Cannot read the written DOCX archive");
  QByteArray out;
  char chunk[1 << 16];
  for (;;) {
    const zip_int64_t read = libzip().zip_source_read(source, chunk, sizeof chunk);
    if (read < 0) {
      libzip().zip_source_close(source);
      failWrite("Cannot read the written DOCX archive");
    }
    if (read == 0) break;
    out.append(chunk, qsizetype(read));
  }
  libzip().zip_source_close(source);
  return out;
}
}  // namespace

QCoro::Task<QString> DocxHelper::_getLines(QString path) {
  const QByteArray bytes = co_await ImportFile::read(path, maxUnpackedBytes);
  co_return textOf(bytes);
}

QCoro::Task<QString> DocxHelper::getDocumentData(QString path) {
  const QString text = co_await _getLines(path);
  co_return ImportFile::documentData(text);
}

QByteArray DocxHelper::writeDocumentData(const QStringList& lines) {
  return fillTemplate(MiscHelperAssets::instance().bytes(templateAsset), lines);
}

QByteArray DocxHelper::fillTemplate(const QByteArray& templateBytes, const QStringList& lines) {
  // The archive is written back into its own source, which therefore owns a copy of the template.
  void* copy = std::malloc(size_t(std::max<qsizetype>(1, templateBytes.size())));
  if (!copy) failWrite("Out of memory");
  std::memcpy(copy, templateBytes.constData(), size_t(templateBytes.size()));
  zip_error_t error;
  libzip().zip_error_init(&error);
  zip_source_t* source = libzip().zip_source_buffer_create(copy, zip_uint64_t(templateBytes.size()), 1, &error);
  zip_t* zip = source ? libzip().zip_open_from_source(source, 0, &error) : nullptr;
  if (!zip) {
    const std::string reason = libzip().zip_error_strerror(&error);
    libzip().zip_error_fini(&error);
    if (source) libzip().zip_source_free(source);
    else std::free(copy);
    failWrite("The template is no ZIP archive: " + reason);
  }
  libzip().zip_error_fini(&error);
  // Held once more, so that the written bytes can be read after the archive is closed.
  libzip().zip_source_keep(source);
  const std::unique_ptr<zip_source_t, decltype(ZipLibrary::zip_source_free)> written(source, libzip().zip_source_free);
  try {
    const zip_int64_t index = findEntry(zip, documentEntry);
    if (index < 0) failWrite("The template has no word/document.xml");
    const std::string xml = filledDocumentXml(readEntry(zip, index), lines);
    zip_stat_t stat;
    libzip().zip_stat_init(&stat);
    libzip().zip_stat_index(zip, zip_uint64_t(index), 0, &stat);
    void* data = std::malloc(std::max<size_t>(1, xml.size()));
    if (!data) failWrite("Out of memory");
    std::memcpy(data, xml.data(), xml.size());
    zip_source_t* entry = libzip().zip_source_buffer(zip, data, xml.size(), 1);
    if (!entry) std::free(data);
    if (!entry || libzip().zip_file_replace(zip, zip_uint64_t(index), entry, 0) != 0) {
      if (entry) libzip().zip_source_free(entry);
      failWrite("Cannot put the filled document into the template");
    }
    libzip().zip_set_file_compression(zip, zip_uint64_t(index), ZIP_CM_DEFLATE, 0);
    // The template's time stamp, so that equal scripts give equal files.
    if (stat.valid & ZIP_STAT_MTIME) libzip().zip_file_set_mtime(zip, zip_uint64_t(index), stat.mtime, 0);
  } catch (...) {
    libzip().zip_discard(zip);
    throw;
  }
  if (libzip().zip_close(zip) != 0) {
    const std::string reason = libzip().zip_error_strerror(libzip().zip_get_error(zip));
    libzip().zip_discard(zip);
    failWrite("Cannot write the DOCX archive: " + reason);
  }
  return sourceBytes(source);
}
