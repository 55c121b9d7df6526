#include "core/utils/rtf_helper.h"

#include <unicode/ucnv.h>
#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>
#include "core/utils/import_file.h"
#include "core/utils/load_error.h"

namespace {
using Word = std::string_view;

const std::unordered_map<Word, std::u16string_view>& specialCharacters() {
  static const std::unordered_map<Word, std::u16string_view> table = {
      {"line", u"\n"},        {"tab", u"\t"},         {"emdash", u"\u2014"},  {"endash", u"\u2013"},
      {"emspace", u"\u2003"}, {"enspace", u"\u2002"}, {"qmspace", u"\u2005"}, {"bullet", u"\u2022"},
      {"lquote", u"\u2018"},  {"rquote", u"\u2019"},  {"ldblquote", u"\u201C"}, {"rdblquote", u"\u201D"},
  };
  return table;
}

// Control words that open a destination whose text is not part of the script. A field's result is what
// the reader sees (a link's words, a date), so "field" and "fldrslt" are read; its instruction is not.
const std::unordered_set<Word>& destinations() {
  static const std::unordered_set<Word> words = {
      "aftncn", "aftnsep", "aftnsepc", "annotation", "atnauthor", "atndate", "atnicn", "atnid", "atnparent",
      "atnref", "atntime", "atrfend", "atrfstart", "author", "background", "bkmkend", "bkmkstart", "blipuid",
      "buptim", "category", "colorschememapping", "colortbl", "comment", "company", "creatim", "datafield",
      "datastore", "defchp", "defpap", "do", "doccomm", "docvar", "dptxbxtext", "ebcend", "ebcstart",
      "factoidname", "falt", "fchars", "ffdeftext", "ffentrymcr", "ffexitmcr", "ffformat", "ffhelptext", "ffl",
      "ffname", "ffstattext", "file", "filetbl", "fldinst", "fldtype", "fname", "fontemb",
      "fontfile", "fonttbl", "footer", "footerf", "footerl", "footerr", "footnote", "formfield", "ftncn",
      "ftnsep", "ftnsepc", "g", "generator", "gridtbl", "header", "headerf", "headerl", "headerr", "hl", "hlfr",
      "hlinkbase", "hlloc", "hlsrc", "hsv", "htmltag", "info", "keycode", "keywords", "latentstyles", "lchars",
      "levelnumbers", "leveltext", "lfolevel", "linkval", "list", "listlevel", "listname", "listoverride",
      "listoverridetable", "listpicture", "liststylename", "listtable", "lsdlockedexcept", "macc",
      "maccPr", "mailmerge", "maln", "malnScr", "manager", "margPr", "mbar", "mbarPr", "mbaseJc", "mbegChr",
      "mborderBox", "mborderBoxPr", "mbox", "mboxPr", "mchr", "mcount", "mctrlPr", "md", "mdeg", "mdegHide",
      "mden", "mdiff", "mdPr", "me", "mendChr", "meqArr", "meqArrPr", "mf", "mfName", "mfPr", "mfunc",
      "mfuncPr", "mgroupChr", "mgroupChrPr", "mgrow", "mhideBot", "mhideLeft", "mhideRight", "mhideTop",
      "mhtmltag", "mlim", "mlimloc", "mlimlow", "mlimlowPr", "mlimupp", "mlimuppPr", "mm", "mmaddfieldname",
      "mmath", "mmathPict", "mmathPr", "mmaxdist", "mmc", "mmcJc", "mmconnectstr", "mmconnectstrdata", "mmcPr",
      "mmcs", "mmdatasource", "mmheadersource", "mmmailsubject", "mmodso", "mmodsofilter", "mmodsofldmpdata",
      "mmodsomappedname", "mmodsoname", "mmodsorecipdata", "mmodsosort", "mmodsosrc", "mmodsotable",
      "mmodsoudl", "mmodsoudldata", "mmodsouniquetag", "mmPr", "mmquery", "mmr", "mnary", "mnaryPr",
      "mnoBreak", "mnum", "mobjDist", "moMath", "moMathPara", "moMathParaPr", "mopEmu", "mphant", "mphantPr",
      "mplcHide", "mpos", "mr", "mrad", "mradPr", "mrPr", "msepChr", "mshow", "mshp", "msPre", "msPrePr",
      "msSub", "msSubPr", "msSubSup", "msSubSupPr", "msSup", "msSupPr", "mstrikeBLTR", "mstrikeH",
      "mstrikeTLBR", "mstrikeV", "msub", "msubHide", "msup", "msupHide", "mtransp", "mtype", "mvertJc",
      "mvfmf", "mvfml", "mvtof", "mvtol", "mzeroAsc", "mzeroDesc", "mzeroWid", "nesttableprops", "nextfile",
      "nonesttables", "objalias", "objclass", "objdata", "object", "objname", "objsect", "objtime",
      "oldcprops", "oldpprops", "oldsprops", "oldtprops", "oleclsid", "operator", "panose", "password",
      "passwordhash", "pgp", "pgptbl", "picprop", "pict", "pn", "pnseclvl", "pntxta", "pntxtb",
      "printim", "private", "propname", "protend", "protstart", "protusertbl", "pxe", "result", "revtbl",
      "revtim", "rsidtbl", "rxe", "shp", "shpgrp", "shpinst", "shppict", "shprslt", "sn", "sp",
      "staticval", "stylesheet", "subject", "sv", "svb", "tc", "template", "themedata", "title", "txe", "ud",
      "upr", "userprops", "wgrffmtfilter", "windowcaption", "writereservation", "writereservhash", "xe",
      "xform", "xmlattrname", "xmlattrvalue", "xmlclose", "xmlname", "xmlnstbl", "xmlopen",
  };
  return words;
}

// How the bytes of a code page become characters: bytes 0x80 to 0xFF alone (the lower half is ASCII in
// every page read here) and, for the pages of East Asian scripts, the bytes that begin a pair and what
// each pair stands for.
struct CodePage {
  std::array<char16_t, 128> upper{};
  std::array<bool, 256> lead{};
  std::vector<char16_t> pairs;  // lead * 256 + trail; empty for a page of single bytes
};
constexpr int defaultCodePage = 1252;
// The code page RTF gives the symbol character set; its bytes go through the symbol font's own table.
constexpr int symbolCodePage = 42;

bool isKnownCodePage(int number) {
  return number == 874 || number == 932 || number == 936 || number == 949 || number == 950 ||
         (number >= 1250 && number <= 1258);
}

CodePage makeCodePage(int number) {
  CodePage page;
  page.upper.fill(u'\uFFFD');
  UErrorCode status = U_ZERO_ERROR;
  const std::string name = "windows-" + std::to_string(number);
  UConverter* converter = ucnv_open(name.c_str(), &status);
  if (U_FAILURE(status)) return page;
  // One or two bytes; 0 when the page does not define them (the converter's substitute comes out).
  auto decode = [converter](const char* in, int32_t length) -> char16_t {
    UChar out[4];
    UErrorCode error = U_ZERO_ERROR;
    ucnv_reset(converter);
    const int32_t written = ucnv_toUChars(converter, out, 4, in, length, &error);
    return U_SUCCESS(error) && written == 1 && out[0] != 0x1A && out[0] != 0xFFFD ? char16_t(out[0]) : 0;
  };
  // A byte that means nothing alone on a page of pairs begins a pair where some byte after it completes one.
  const bool doubleByte = ucnv_getMaxCharSize(converter) > 1;
  if (doubleByte) page.pairs.assign(size_t(256 * 256), u'\uFFFD');
  for (int byte = 0x80; byte <= 0xFF; ++byte) {
    const char in = char(byte);
    if (const char16_t c = decode(&in, 1)) {
      page.upper[size_t(byte - 0x80)] = c;
      continue;
    }
    for (int trail = 0x40; doubleByte && trail <= 0xFE; ++trail) {
      const char pair[2] = {char(byte), char(trail)};
      if (const char16_t c = decode(pair, 2)) {
        page.pairs[size_t(byte * 256 + trail)] = c;
        page.lead[size_t(byte)] = true;
      }
    }
  }
  ucnv_close(converter);
  return page;
}

// Made once per page, on first use, by whichever thread needs it first.
const CodePage& codePage(int number) {
  if (!isKnownCodePage(number)) number = defaultCodePage;
  static std::mutex mutex;
  static std::unordered_map<int, std::unique_ptr<const CodePage>> pages;
  const std::lock_guard<std::mutex> lock(mutex);
  auto& page = pages[number];
  if (!page) page = std::make_unique<const CodePage>(makeCodePage(number));
  return *page;
}

// The code page of a font's character set, 0 for the sets that use the document's own.
int codePageOfCharset(qint64 charset) {
  switch (charset) {
    case 2: return symbolCodePage;
    case 128: return 932;
    case 129: return 949;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    default: return 0;
  }
}

[[noreturn]] void fail(const std::string& what) { throw LoadError(LoadErrorKind::damagedRtf, what); }

bool isLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }
int hexValue(unsigned char c) {
  if (isDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// One pass over the bytes. Input that is valid UTF-8 is read as UTF-8; anything else byte by byte
// through the code page in force, as older writers put raw bytes there. Text a word processor does
// not show (tracked deletions, hidden runs) is left out; the text of a text box goes on lines of its
// own after the paragraph it is anchored in.
class Reader {
 public:
  static constexpr qint64 cancelCheckBytes = 1 << 16;

  explicit Reader(const QByteArray& rtf)
      : _p(reinterpret_cast<const unsigned char*>(rtf.constData())), _end(_p + rtf.size()),
        _utf8(rtf.isValidUtf8()), _page(&codePage(defaultCodePage)) {
    _out.reserve(rtf.size() / 2);
  }

  QString run(const std::atomic<bool>* cancel) {
    const unsigned char* nextCheck = _p;
    while (_p < _end) {
      if (_p >= nextCheck) {
        if (cancel && cancel->load(std::memory_order_relaxed)) throw LoadError(LoadErrorKind::cancelled, "Cancelled");
        nextCheck = _p + cancelCheckBytes;
      }
      const unsigned char c = *_p;
      if (c == '\\') {
        backslash();
      } else if (c == '{') {
        openGroup();
      } else if (c == '}') {
        closeGroup();
      } else if (c == '\r' || c == '\n') {
        ++_p;
      } else if (!_utf8 && c >= 0x80) {
        ++_p;
        if (_skipRemaining > 0) --_skipRemaining;
        else if (!_state.skipping) byte(c);
      } else {
        character(nextCharacter());
      }
    }
    endLead();
    flushPendingHigh();
    if (!_boxes.isEmpty()) {
      if (!_out.isEmpty() && !_out.endsWith(QLatin1Char('\n'))) _out.append(QLatin1Char('\n'));
      _out.append(_boxes);
    }
    return _out;
  }

 private:
  // What a group restores when it closes.
  struct State {
    qint64 unicodeSkipCount = 1;
    qint64 font = -1;
    bool skipping = false;
    bool unseen = false;      // a tracked deletion or hidden text
    bool inFontTable = false;
    bool inBox = false;       // the text of a text box
    bool inShape = false;     // a shape whose text box would be read
    bool inNestedRowProperties = false;
  };

  // The code point at _p, moving past it: a whole UTF-8 sequence or an ASCII character.
  char32_t nextCharacter() {
    const unsigned char c = *_p++;
    if (c < 0x80) return c;
    const int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : 1;
    char32_t code = c & (0x3F >> extra);
    for (int i = 0; i < extra && _p < _end; ++i) code = (code << 6) | (*_p++ & 0x3F);
    return code;
  }

  void openGroup() {
    ++_p;
    _skipRemaining = 0;
    endLead();
    if (_stack.size() >= size_t(RtfHelper::maxGroupDepth))
      fail("RTF groups are nested deeper than " + std::to_string(RtfHelper::maxGroupDepth));
    _stack.push_back(_state);
  }

  void closeGroup() {
    ++_p;
    _skipRemaining = 0;
    endLead();
    if (_stack.empty()) fail("RTF closing brace without an open group");
    const bool boxEnds = _state.inBox && !_stack.back().inBox;
    _state = _stack.back();
    _stack.pop_back();
    if (boxEnds) endBox();
    choosePage();
  }

  void backslash() {
    if (_p + 1 >= _end) {  // a lone backslash at the very end is plain text
      character(*_p++);
      return;
    }
    const unsigned char next = _p[1];
    if (isLetter(next)) {
      endLead();
      controlWord();
    } else if (next == '\'' && _p + 3 < _end && hexValue(_p[2]) >= 0 && hexValue(_p[3]) >= 0) {
      const int value = hexValue(_p[2]) * 16 + hexValue(_p[3]);
      _p += 4;
      if (_skipRemaining > 0) --_skipRemaining;
      else if (!_state.skipping) byte((unsigned char)value);
    } else {
      endLead();
      _p += 1;
      const char32_t symbol = !_utf8 && *_p >= 0x80 ? char32_t(*_p++) : nextCharacter();
      controlSymbol(symbol);
    }
  }

  void controlSymbol(char32_t symbol) {
    _skipRemaining = 0;
    if (symbol == '*') {
      _state.skipping = true;
      return;
    }
    if (_state.skipping) return;
    if (symbol == '~') append(0x00A0);
    else if (symbol == '_') append(0x2011);  // the hyphen that does not break
    else if (symbol == '{' || symbol == '}' || symbol == '\\') append(symbol);
    else if (symbol == '\n' || symbol == '\r') paragraphEnd();
  }

  void controlWord() {
    const unsigned char* start = ++_p;
    while (_p < _end && _p - start < 32 && isLetter(*_p)) ++_p;
    const Word word(reinterpret_cast<const char*>(start), size_t(_p - start));
    bool hasArgument = false;
    qint64 argument = 0;
    const bool negative = _p < _end && *_p == '-' && _p + 1 < _end && isDigit(_p[1]);
    if (negative || (_p < _end && isDigit(*_p))) {
      if (negative) ++_p;
      const unsigned char* digits = _p;
      while (_p < _end && _p - digits < 10 && isDigit(*_p)) argument = argument * 10 + (*_p++ - '0');
      if (negative) argument = -argument;
      hasArgument = true;
    }
    if (_p < _end && *_p == ' ') ++_p;
    _skipRemaining = 0;

    // Binary data is skipped whatever the state, so that its bytes are never read as RTF.
    if (word == "bin") {
      if (argument > 0) _p += std::min<qint64>(argument, _end - _p);
      return;
    }
    // A shape's text box sits inside destinations that are otherwise skipped; its fallback copy
    // for older readers is not read.
    if (word == "shp" || word == "shpgrp") {
      _state.inShape = _state.inShape || !groupSkipped();
    } else if (word == "shprslt") {
      _state.inShape = false;
    } else if (word == "shptxt") {
      if (_state.inShape && !_state.inBox) {
        _state.skipping = false;
        _state.inBox = true;
        _box.clear();
        forgetPlaces();
      }
      return;
    } else if (word == "nestrow") {
      // A nested table's row ends inside the properties given after it.
      if (_state.inNestedRowProperties) nestedRowEnd();
      return;
    } else if (word == "nesttableprops") {
      _state.inNestedRowProperties = !groupSkipped();
    } else if (word == "fonttbl") {
      _state.inFontTable = true;
    }
    if (destinations().count(word)) {
      _state.skipping = true;
      return;
    }
    if (_state.inFontTable) {
      fontTableWord(word, argument);
      return;
    }
    if (_state.skipping) return;
    const auto& special = specialCharacters();
    if (const auto found = special.find(word); found != special.end()) {
      for (const char16_t unit : found->second) append(unit);
    } else if (word == "par") {
      paragraphEnd();
    } else if (word == "page" || word == "sect") {
      pageEnd();
    } else if (word == "cell") {
      // A cell whose last content was a nested table already ends on a line end.
      if (target().size() != _nestedRowEndAt) cellEnd();
    } else if (word == "nestcell") {
      cellEnd();
    } else if (word == "row") {
      rowEnd();
    } else if (word == "uc") {
      _state.unicodeSkipCount = std::max<qint64>(0, argument);
    } else if (word == "u") {
      unicode(hasArgument ? argument : 0);
    } else if (word == "ansicpg") {
      _documentPage = int(argument);
      choosePage();
    } else if (word == "deff") {
      // The font of text before any font is chosen.
      _defaultFont = argument;
      if (_stack.size() <= 1) _state.font = argument;
      choosePage();
    } else if (word == "f") {
      _state.font = argument;
      choosePage();
    } else if (word == "plain") {
      _state.font = _defaultFont;
      _state.unseen = false;
      choosePage();
    } else if (word == "deleted" || word == "v") {
      _state.unseen = !hasArgument || argument != 0;
    }
  }

  // Whether the group the current word opens was skipped already when it opened (a star before
  // the word skips it from there on).
  bool groupSkipped() const { return _stack.empty() ? _state.skipping : _stack.back().skipping; }

  // Inside the font table: each font's number and the code page of its character set. Other fonts
  // of the symbol character set have their own layouts, so only the symbol font's bytes are mapped.
  void fontTableWord(Word word, qint64 argument) {
    if (word == "f") {
      _tableFont = argument;
      _fontEntryDepth = _stack.size();
      _fontName.clear();
    } else if (word == "fcharset") {
      if (const int page = codePageOfCharset(argument); page && page != symbolCodePage) _fontPages[_tableFont] = page;
      else if (page == symbolCodePage) _symbolCharsetFont = _tableFont;
    } else if (word == "cpg" && isKnownCodePage(int(argument))) {
      _fontPages[_tableFont] = int(argument);
    }
  }

  // The current font's code page where its character set has one, else the document's.
  void choosePage() {
    int number = _documentPage;
    if (const auto found = _fontPages.find(_state.font); found != _fontPages.end()) number = found->second;
    _symbolFont = number == symbolCodePage;
    if (_symbolFont) number = _documentPage;
    if (number == _pageNumber) return;
    _pageNumber = number;
    _page = &codePage(number);
  }

  // One byte of the code page in force: a character, or the first of a pair.
  void byte(unsigned char value) {
    if (_lead) {
      const unsigned char lead = _lead;
      _lead = 0;
      append(_page->pairs.empty() ? char32_t(0xFFFD) : char32_t(_page->pairs[size_t(lead * 256 + value)]));
      return;
    }
    if (value < 0x80) {
      append(_symbolFont && ImportFile::symbolFontCharacter(value) ? ImportFile::symbolFontCharacter(value) : value);
    } else if (!_page->pairs.empty() && _page->lead[value]) {
      _lead = value;
    } else if (_symbolFont && ImportFile::symbolFontCharacter(value)) {
      append(ImportFile::symbolFontCharacter(value));
    } else {
      append((*_page).upper[size_t(value - 0x80)]);
    }
  }

  // A first byte that nothing completed stands alone and is no character.
  void endLead() {
    if (!_lead) return;
    _lead = 0;
    append(0xFFFD);
  }

  void unicode(qint64 argument) {
    const qint64 code = argument < 0 ? argument + 65536 : argument;
    if (code < 0 || code > 0x10FFFF) fail("RTF \\u" + std::to_string(argument) + " is no character");
    _skipRemaining = _state.unicodeSkipCount;
    if (_state.unseen) return;
    if (code >= 0xD800 && code <= 0xDBFF) {
      flushPendingHigh();
      _pendingHigh = char16_t(code);
    } else if (code >= 0xDC00 && code <= 0xDFFF) {
      if (_pendingHigh) {
        target().append(QChar(_pendingHigh));
        target().append(QChar(char16_t(code)));
        _pendingHigh = 0;
      } else {
        target().append(QChar(QChar::ReplacementCharacter));
      }
    } else {
      append(char32_t(code));
    }
  }

  void fontNameCharacter(char32_t code) {
    if (_stack.size() != _fontEntryDepth || _tableFont != _symbolCharsetFont) return;
    if (code != ';') {
      if (_fontName.size() < 64) _fontName.append(QChar(char16_t(code)));
    } else if (_fontName.trimmed().startsWith(QStringLiteral("Symbol"), Qt::CaseInsensitive)) {
      _fontPages[_tableFont] = symbolCodePage;
    }
  }

  void character(char32_t code) {
    if (_state.inFontTable && code < 0x10000) fontNameCharacter(code);
    if (_skipRemaining > 0) --_skipRemaining;
    else if (!_state.skipping && _lead && code < 0x80) byte((unsigned char)code);
    else if (!_state.skipping) append(code);
  }

  QString& target() { return _state.inBox ? _box : _out; }

  void append(char32_t code) {
    if (_state.unseen) return;
    flushPendingHigh();
    if (code < 0x10000) {
      target().append(QChar(char16_t(code)));
    } else {
      target().append(QChar(QChar::highSurrogate(code)));
      target().append(QChar(QChar::lowSurrogate(code)));
    }
  }

  // The end of a paragraph; the text boxes anchored in it follow on lines of their own.
  void paragraphEnd() {
    if (_state.unseen) return;
    append('\n');
    if (!_state.inBox && !_boxes.isEmpty()) {
      _out.append(_boxes);
      _boxes.clear();
    }
  }

  // A page or section break is two line feeds: it ends the paragraph (its text boxes follow) and
  // leaves an empty line.
  void pageEnd() {
    if (_state.unseen) return;
    paragraphEnd();
    append('\n');
  }

  // Cells stand side by side, one row a line; the last cell's tab would trail at the row's end.
  void cellEnd() {
    append('\t');
    _cellEndAt = target().size();
  }

  void rowEnd() {
    if (_state.unseen) return;
    if (target().size() == _cellEndAt) target().chop(1);
    if (target().size() != _nestedRowEndAt) paragraphEnd();
  }

  void nestedRowEnd() {
    if (_state.unseen) return;
    if (target().size() == _cellEndAt) target().chop(1);
    if (target().size() != _nestedRowEndAt) append('\n');
    _nestedRowEndAt = target().size();
  }

  // The places of the last cell and nested row are in the text being written.
  void forgetPlaces() { _cellEndAt = _nestedRowEndAt = -1; }

  // The box's lines, each ending in a line end, wait for the end of the anchor's paragraph.
  void endBox() {
    forgetPlaces();
    flushPendingHigh();
    while (_box.endsWith(QLatin1Char('\n'))) _box.chop(1);
    if (!_box.isEmpty()) {
      _boxes.append(_box);
      _boxes.append(QLatin1Char('\n'));
    }
    _box.clear();
  }

  // A high surrogate that no low one follows stands alone and is no character.
  void flushPendingHigh() {
    if (!_pendingHigh) return;
    target().append(QChar(QChar::ReplacementCharacter));
    _pendingHigh = 0;
  }

  const unsigned char* _p;
  const unsigned char* const _end;
  const bool _utf8;
  const CodePage* _page;
  bool _symbolFont = false;
  int _pageNumber = defaultCodePage;
  int _documentPage = defaultCodePage;
  qint64 _defaultFont = -1;
  qint64 _tableFont = -1;
  qint64 _symbolCharsetFont = -2;
  size_t _fontEntryDepth = 0;
  QString _fontName;
  std::unordered_map<qint64, int> _fontPages;
  QString _out;
  QString _box;    // the text box being read
  QString _boxes;  // boxes read, waiting for their anchor's paragraph to end
  std::vector<State> _stack;
  State _state;
  qint64 _skipRemaining = 0;
  qsizetype _cellEndAt = -1;
  qsizetype _nestedRowEndAt = -1;
  unsigned char _lead = 0;
  char16_t _pendingHigh = 0;
};
}  // namespace

QCoro::Task<QByteArray> RtfHelper::readFile(QString location) {
  co_return co_await ImportFile::read(location, maxInputBytes);
}

QString RtfHelper::_getLines(const QByteArray& rtf, const std::atomic<bool>* cancel) {
  if (rtf.size() > maxInputBytes)
    throw LoadError(LoadErrorKind::tooLarge, "The RTF file is larger than 64 MiB", maxInputBytes >> 20);
  if (rtf.isEmpty()) return {};
  return Reader(rtf).run(cancel);
}

QString RtfHelper::textOf(const QByteArray& rtf, const std::atomic<bool>* cancel) {
  QString text = ImportFile::scriptText(_getLines(rtf, cancel));
  // The last paragraph mark ends the last line; the document's own final line break stands for it,
  // so that a file read back gives the lines it was written from and no empty one more.
  if (text.endsWith(QLatin1Char('\n'))) text.chop(1);
  ImportFile::checkLineCount(ImportFile::lineCount(text));
  return text;
}

QString RtfHelper::getDocumentData(const QByteArray& rtf) { return ImportFile::documentData(textOf(rtf)); }

QString RtfHelper::writeDocumentData(const QStringList& lines) {
  // Without a group naming the writer, a word processor reads each run of blanks as blanks of
  // other widths (LibreOffice: six-per-em spaces between them); with it, as written.
  QString out = QStringLiteral("{\\rtf1\\ansi{\\fonttbl\\f0\\fswiss Helvetica;}{\\*\\generator Kestrivane;}\\f0\\pard\n");
  for (const QString& line : lines) {
    for (const QChar c : line) {
      const char16_t unit = c.unicode();
      if (unit == '\\' || unit == '{' || unit == '}') {
        out.append(QLatin1Char('\\'));
        out.append(c);
      } else if (unit < 0x80) {
        out.append(c);
      } else {
        // Signed 16 bits, a character beyond the first plane as its two halves; "?" for readers without Unicode.
        out.append(QStringLiteral("\\u"));
        out.append(QString::number(int(int16_t(unit))));
        out.append(QLatin1Char('?'));
      }
    }
    out.append(QStringLiteral("\\par\n"));
  }
  out.append(QLatin1Char('}'));
  return out;
}
