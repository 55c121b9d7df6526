#include "core/utils/rtf_helper.h"

#include <unicode/ucnv.h>
#include <array>
#include <atomic>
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
      {"par", u"\n"},          {"sect", u"\n\n"},       {"page", u"\n\n"},       {"line", u"\n"},
      {"tab", u"\t"},          {"emdash", u"\u2014"},   {"endash", u"\u2013"},   {"emspace", u"\u2003"},
      {"enspace", u"\u2002"},  {"qmspace", u"\u2005"},  {"bullet", u"\u2022"},   {"lquote", u"\u2018"},
      {"rquote", u"\u2019"},   {"ldblquote", u"\u201C"}, {"rdblquote", u"\u201D"},
      // A table's cells stand side by side, one row a line, so that no two cells run together.
      {"cell", u"\t"},         {"nestcell", u"\t"},    {"row", u"\n"},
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
      "listoverridetable", "listpicture", "liststylename", "listtable", "listtext", "lsdlockedexcept", "macc",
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
      "passwordhash", "pgp", "pgptbl", "picprop", "pict", "pn", "pnseclvl", "pntext", "pntxta", "pntxtb",
      "printim", "private", "propname", "protend", "protstart", "protusertbl", "pxe", "result", "revtbl",
      "revtim", "rsidtbl", "rxe", "shp", "shpgrp", "shpinst", "shppict", "shprslt", "shptxt", "sn", "sp",
      "staticval", "stylesheet", "subject", "sv", "svb", "tc", "template", "themedata", "title", "txe", "ud",
      "upr", "userprops", "wgrffmtfilter", "windowcaption", "writereservation", "writereservhash", "xe",
      "xform", "xmlattrname", "xmlattrvalue", "xmlclose", "xmlname", "xmlnstbl", "xmlopen",
  };
  return words;
}

// Bytes 0x80 to 0xFF of one Windows code page; the lower half is ASCII in all of them.
using CodePage = std::array<char16_t, 128>;
constexpr int firstCodePage = 1250, lastCodePage = 1258, defaultCodePage = 1252;

const CodePage& codePage(int number) {
  static const std::array<CodePage, lastCodePage - firstCodePage + 1> pages = [] {
    std::array<CodePage, lastCodePage - firstCodePage + 1> all{};
    for (int n = firstCodePage; n <= lastCodePage; ++n) {
      CodePage& page = all[n - firstCodePage];
      page.fill(u'\uFFFD');
      UErrorCode status = U_ZERO_ERROR;
      const std::string name = "windows-" + std::to_string(n);
      UConverter* converter = ucnv_open(name.c_str(), &status);
      if (U_FAILURE(status)) continue;
      for (int byte = 0x80; byte <= 0xFF; ++byte) {
        const char in = char(byte);
        UChar out[4];
        status = U_ZERO_ERROR;
        ucnv_reset(converter);
        const int32_t length = ucnv_toUChars(converter, out, 4, &in, 1, &status);
        // Bytes a code page leaves undefined come out as the converter's substitute.
        if (U_SUCCESS(status) && length == 1 && out[0] != 0x1A) page[byte - 0x80] = char16_t(out[0]);
      }
      ucnv_close(converter);
    }
    return all;
  }();
  if (number < firstCodePage || number > lastCodePage) number = defaultCodePage;
  return pages[number - firstCodePage];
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
// through the document's code page, as older writers put raw bytes there.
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
      if (c == '\\') backslash();
      else if (c == '{') openGroup();
      else if (c == '}') closeGroup();
      else if (c == '\r' || c == '\n') ++_p;
      else character(nextCharacter());
    }
    flushPendingHigh();
    return _out;
  }

 private:
  struct StackEntry {
    qint64 unicodeSkipCount;
    bool skipping;
  };

  // The code point at _p, moving past it: a whole UTF-8 sequence, or one byte through the code page.
  char32_t nextCharacter() {
    const unsigned char c = *_p++;
    if (c < 0x80) return c;
    if (!_utf8) return (*_page)[c - 0x80];
    const int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : 1;
    char32_t code = c & (0x3F >> extra);
    for (int i = 0; i < extra && _p < _end; ++i) code = (code << 6) | (*_p++ & 0x3F);
    return code;
  }

  void openGroup() {
    ++_p;
    _skipRemaining = 0;
    if (_stack.size() >= size_t(RtfHelper::maxGroupDepth))
      fail("RTF groups are nested deeper than " + std::to_string(RtfHelper::maxGroupDepth));
    _stack.push_back({_unicodeSkipCount, _skipping});
  }

  void closeGroup() {
    ++_p;
    _skipRemaining = 0;
    if (_stack.empty()) fail("RTF closing brace without an open group");
    _unicodeSkipCount = _stack.back().unicodeSkipCount;
    _skipping = _stack.back().skipping;
    _stack.pop_back();
  }

  void backslash() {
    if (_p + 1 >= _end) {  // a lone backslash at the very end is plain text
      character(*_p++);
      return;
    }
    const unsigned char next = _p[1];
    if (isLetter(next)) {
      controlWord();
    } else if (next == '\'' && _p + 3 < _end && hexValue(_p[2]) >= 0 && hexValue(_p[3]) >= 0) {
      const int byte = hexValue(_p[2]) * 16 + hexValue(_p[3]);
      _p += 4;
      if (_skipRemaining > 0) --_skipRemaining;
      else if (!_skipping) append(byte < 0x80 ? char32_t(byte) : char32_t((*_page)[byte - 0x80]));
    } else {
      _p += 1;
      const char32_t symbol = nextCharacter();
      controlSymbol(symbol);
    }
  }

  void controlSymbol(char32_t symbol) {
    _skipRemaining = 0;
    if (symbol == '*') {
      _skipping = true;
      return;
    }
    if (_skipping) return;
    if (symbol == '~') append(0x00A0);
    else if (symbol == '{' || symbol == '}' || symbol == '\\') append(symbol);
    else if (symbol == '\n' || symbol == '\r') append('\n');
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
    if (destinations().count(word)) {
      _skipping = true;
      return;
    }
    if (_skipping) return;
    const auto& special = specialCharacters();
    if (const auto found = special.find(word); found != special.end()) {
      for (const char16_t unit : found->second) append(unit);
    } else if (word == "uc") {
      _unicodeSkipCount = std::max<qint64>(0, argument);
    } else if (word == "u") {
      unicode(hasArgument ? argument : 0);
    } else if (word == "ansicpg") {
      _page = &codePage(int(argument));
    }
  }

  void unicode(qint64 argument) {
    const qint64 code = argument < 0 ? argument + 65536 : argument;
    if (code < 0 || code > 0x10FFFF) fail("RTF \\u" + std::to_string(argument) + " is no character");
    _skipRemaining = _unicodeSkipCount;
    if (code >= 0xD800 && code <= 0xDBFF) {
      flushPendingHigh();
      _pendingHigh = char16_t(code);
    } else if (code >= 0xDC00 && code <= 0xDFFF) {
      if (_pendingHigh) {
        _out.append(QChar(_pendingHigh));
        _out.append(QChar(char16_t(code)));
        _pendingHigh = 0;
      } else {
        _out.append(QChar(QChar::ReplacementCharacter));
      }
    } else {
      append(char32_t(code));
    }
  }

  void character(char32_t code) {
    if (_skipRemaining > 0) --_skipRemaining;
    else if (!_skipping) append(code);
  }

  void append(char32_t code) {
    flushPendingHigh();
    if (code < 0x10000) {
      _out.append(QChar(char16_t(code)));
    } else {
      _out.append(QChar(QChar::highSurrogate(code)));
      _out.append(QChar(QChar::lowSurrogate(code)));
    }
  }

  // A high surrogate that no low one follows stands alone and is no character.
  void flushPendingHigh() {
    if (!_pendingHigh) return;
    _out.append(QChar(QChar::ReplacementCharacter));
    _pendingHigh = 0;
  }

  const unsigned char* _p;
  const unsigned char* const _end;
  const bool _utf8;
  const CodePage* _page;
  QString _out;
  std::vector<StackEntry> _stack;
  qint64 _unicodeSkipCount = 1;
  qint64 _skipRemaining = 0;
  bool _skipping = false;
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
  QString text = _getLines(rtf, cancel);
  // The last paragraph mark ends the last line; the document's own final line break stands for it,
  // so that a file read back gives the lines it was written from and no empty one more.
  if (text.endsWith(QLatin1Char('\n'))) text.chop(1);
  ImportFile::checkLineCount(ImportFile::lineCount(text));
  return text;
}

QString RtfHelper::getDocumentData(const QByteArray& rtf) { return ImportFile::documentData(textOf(rtf)); }

QString RtfHelper::writeDocumentData(const QStringList& lines) {
  // Word processors read a file without a generator as one of Word's and then turn runs of blanks into
  // blanks of other widths; naming the writer keeps leading blanks as they are.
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
