/*
 * Tests RtfHelper's reader and writer. Tables of RTF bytes are imported through getDocumentData,
 * whose operation-list JSON must hold a single insert ending with a line break. Each result is
 * compared either with the expected text or with the LoadErrorKind the reader throws. Further
 * tests pin the exact ASCII that writeDocumentData produces and check that readFile fails on a
 * file over the size limit and on a missing file.
 */
#include <gtest/gtest.h>
#include <QFile>
#include <QTemporaryDir>
#include <stdexcept>
#include "core/json_util.h"
#include "core/utils/import_file.h"
#include "core/utils/load_error.h"
#include "core/utils/rtf_helper.h"
#include "support/test_support.h"

namespace {
// The imported script's text without the document's own final line break.
QString imported(const QByteArray& rtf) {
  const Json ops = parseJson(RtfHelper::getDocumentData(rtf));
  // One insert holds the whole text: the reader gives plain text with no formatting runs.
  EXPECT_EQ(ops.size(), 1u);
  QString text = fromStd(ops.at(0).at("insert").get<std::string>());
  EXPECT_TRUE(text.endsWith(QLatin1Char('\n')));
  text.chop(1);
  return text;
}

// Why the input is refused; none when it is read.
std::optional<LoadErrorKind> refusal(const QByteArray& rtf) {
  // Only LoadError is caught; any other exception escapes and fails the test as an error.
  try {
    RtfHelper::getDocumentData(rtf);
  } catch (const LoadError& e) {
    return e.kind();
  }
  return std::nullopt;
}

// One group holding count paragraph marks, each ending one line; for example, 3 gives "{\rtf1
// \par\par\par}".
QByteArray paragraphMarks(int count) {
  QByteArray rtf = "{\\rtf1 ";
  for (int i = 0; i < count; ++i) rtf += "\\par";
  return rtf + "}";
}

struct ReadCase {
  const char* name;
  QByteArray rtf;
  QString text;
};
}  // namespace

TEST(RtfHelperTest, ReadsTextAndDropsEverythingElse) {
  const ReadCase cases[] = {
      {"blank after a word belongs to it", "{\\rtf1 Hello\\par World}", "Hello\nWorld"},
      {"destinations are skipped and the text after them read again",
       "{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\*\\generator Writer;}{\\colortbl;\\red0;}Text}", "Text"},
      {"\\u with the default skip drops the fallback", "{\\rtf1 a\\u8212?b}", u"a\u2014b"_qs},
      {"\\uc0 keeps the next character", "{\\rtf1\\uc0 a\\u8212?b}", u"a\u2014?b"_qs},
      {"negative \\u counts from 65536", "{\\rtf1 \\u-3913?}", u"\uF0B7"_qs},
      {"\\uc2 skips a hex escape and a character", "{\\rtf1\\uc2 \\u233\\'e9xy}", u"\u00E9y"_qs},
      {"skip count is restored with the group", "{\\rtf1{\\uc0 \\u233?}\\u233?}", u"\u00E9?\u00E9"_qs},
      {"a control word ends the skip", "{\\rtf1 \\u233\\par x}", u"\u00E9\nx"_qs},
      {"surrogate halves join", "{\\rtf1 \\u-10180?\\u-8276?}", u"\U0001F3AC"_qs},
      {"surrogate halves join across \\uc0", "{\\rtf1 \\uc0 \\u55356\\uc1 \\u57260\\'3f!}", u"\U0001F3AC!"_qs},
      {"a lone high half", "{\\rtf1 \\u-10180?x}", u"\uFFFDx"_qs},
      {"a lone low half", "{\\rtf1 x\\u-8276?}", u"x\uFFFD"_qs},
      {"a high half at the end", "{\\rtf1 \\u-10180?}", u"\uFFFD"_qs},
      {"hex escapes through cp1252 by default", "{\\rtf1\\ansi \\'e9\\'80\\'93\\'9f}", u"\u00E9\u20AC\u201C\u0178"_qs},
      {"hex escapes through the declared code page", "{\\rtf1\\ansi\\ansicpg1251 \\'c0\\'e9}", u"\u0410\u0439"_qs},
      {"Greek code page", "{\\rtf1\\ansi\\ansicpg1253 \\'c1\\'e2}", u"\u0391\u03B2"_qs},
      {"an unknown code page reads as cp1252", "{\\rtf1\\ansi\\ansicpg437 \\'e9}", u"\u00E9"_qs},
      {"control symbols", "{\\rtf1 a\\~b\\\\c\\{d\\}e\\-f\\_g}", u"a\u00A0b\\c{d}ef\u2011g"_qs},
      {"special characters", "{\\rtf1 \\emdash\\endash\\bullet\\lquote\\rquote\\ldblquote\\rdblquote\\tab|}",
       u"\u2014\u2013\u2022\u2018\u2019\u201C\u201D\t|"_qs},
      {"sections and pages are two line feeds each", "{\\rtf1 a\\sect b\\page c\\line d}", "a\n\nb\n\nc\nd"},
      {"a page break between paragraph marks", "{\\rtf1 a\\par\\page\\par b\\sect\\par\\par c}", "a\n\n\n\nb\n\n\n\nc"},
      {"a deleted or hidden page break is none", "{\\rtf1 a{\\deleted\\page}{\\v\\sect}b}", "ab"},
      {"a text box comes before the page break's empty line",
       "{\\rtf1 a{\\shp{\\*\\shpinst{\\shptxt box\\par}}} b\\page c}", "a b\nbox\n\nc"},
      {"raw line breaks add nothing", "{\\rtf1 a\r\n\r\nb\nc}", "abc"},
      {"a backslash before a line break adds one", "{\\rtf1 a\\\r\nb\\\nc}", "a\nb\nc"},
      {"words are compared with case", "{\\rtf1 a\\PAR b}", "ab"},
      {"a star skips the whole group", "{\\rtf1 a{\\*\\unknownword hidden {nested}}b}", "ab"},
      {"\\bin skips its bytes", "{\\rtf1 a{\\*\\blob\\bin5 }}{}x}b}c", "abc"},
      {"\\bin outside a destination", "{\\rtf1 a\\bin3 \x01{}b}", "ab"},
      {"\\bin longer than the file", "{\\rtf1 a\\bin999 xyz", "a"},
      {"argument of ten digits at most", "{\\rtf1\\uc12345678901 x}", "1 x"},
      {"word of 32 letters at most",
       "{\\rtf1 \\abcdefghijklmnopqrstuvwxyzabcdefXY}", "XY"},
      {"a minus without digits is text", "{\\rtf1 \\foo-x}", "-x"},
      {"a lone backslash at the end is text", "{\\rtf1 a}\\", "a\\"},
      {"text outside any group", "x", "x"},
      {"empty input", "", ""},
      {"raw UTF-8", "{\\rtf1 Caf\xc3\xa9 \xce\xba \xe6\x97\xa5 \xf0\x9f\x8e\xac}", u"Caf\u00E9 \u03BA \u65E5 \U0001F3AC"_qs},
      {"raw UTF-8 counts as one skipped character", "{\\rtf1 \\u233\xc3\xa9x}", u"\u00E9x"_qs},
      {"raw bytes that are not UTF-8 read as cp1252", "{\\rtf1 caf\xe9 \x93ok\x94}", u"caf\u00E9 \u201Cok\u201D"_qs},
      {"raw bytes through the declared code page", "{\\rtf1\\ansicpg1251 \xc0}", u"\u0410"_qs},
      {"a link's words are kept, its address is not",
       "{\\rtf1 Visit {\\field{\\*\\fldinst HYPERLINK \"https://example.org/\" }{\\fldrslt {\\ul our site}}} now}",
       "Visit our site now"},
      {"a field's instruction is skipped with or without the star", "{\\rtf1 p.{\\field{\\fldinst PAGE}{\\fldrslt 3}}}",
       "p.3"},
      {"table cells end with a tab, rows with a line",
       "{\\rtf1 \\trowd\\cellx1000\\cellx2000\\pard\\intbl Cue\\cell Speaker\\cell\\row\\pard\\intbl Intro\\cell "
       "Anna\\cell\\row\\pard After}",
       "Cue\tSpeaker\nIntro\tAnna\nAfter"},
      {"an empty last cell", "{\\rtf1 a\\cell \\cell\\row b}", "a\t\nb"},
      {"nested cells", "{\\rtf1 a\\nestcell b\\nestcell{\\*\\nesttableprops\\trowd\\nestrow}\\cell\\row x}", "a\tb\nx"},
      {"nested rows each on a line", "{\\rtf1 o\\cell a\\nestcell b\\nestcell{\\*\\nesttableprops\\nestrow}c\\nestcell"
       "{\\*\\nesttableprops\\nestrow}{\\nonesttables\\par}\\cell\\row x}", "o\ta\tb\nc\nx"},
      {"a nested row's mark elsewhere is no row", "{\\rtf1 a{\\*\\x\\nestrow}b\\nestrow c}", "abc"},
      {"tracked deletions are left out, insertions kept",
       "{\\rtf1 Kept {\\deleted\\revauthdel1 GONE }and {\\revised\\revauth1 NEW}{\\deleted gone\\par}{ end}}", "Kept and NEW end"},
      {"\\deleted0 and \\plain end a deletion", "{\\rtf1 a\\deleted b\\deleted0 c\\deleted d\\plain e}", "ace"},
      {"hidden text is left out", "{\\rtf1 Shown {\\v HIDDEN \\u233?}text\\v x\\v0 y}", "Shown texty"},
      {"controls other than tab and line ends are dropped",
       "{\\rtf1 a\\'00b\\u0?c\\u7?d\\u12?e\\'01\\'1f\\u127?f\\tab g\\u8232?h\\u8233?i\\u11?j}", "abcdef\tg\nh\ni\nj"},
      {"the font's character set chooses the code page",
       "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset204{\\*\\panose 0}Arial Cyr;}"
       "{\\f2\\fcharset161 Arial Greek;}}\\f1 \\'cf\\'f0{\\f2 \\'c1\\'e8}\\'e8\\plain \\'e9}", u"\u041F\u0440\u0391\u03B8\u0438\u00E9"_qs},
      {"a font's own code page", "{\\rtf1{\\fonttbl{\\f3\\cpg1250 X;}}\\f3 \\'9c}", u"\u015B"_qs},
      {"character sets of other scripts", "{\\rtf1{\\fonttbl{\\f1\\fcharset162 T;}{\\f2\\fcharset177 H;}{\\f3\\fcharset178 A;}"
       "{\\f4\\fcharset186 B;}{\\f5\\fcharset238 C;}{\\f6\\fcharset222 Th;}}\\f1\\'fd\\f2\\'e0\\f3\\'c7\\f4\\'e0\\f5\\'b9\\f6\\'a1}",
       u"\u0131\u05D0\u0627\u0105\u0105\u0E01"_qs},
      {"two-byte code pages join their bytes", "{\\rtf1{\\fonttbl{\\f1\\fcharset128 M;}{\\f2\\fcharset134 S;}{\\f3\\fcharset129 G;}"
       "{\\f4\\fcharset136 P;}}\\f1\\'93\\'fa\\'96\\'7b\\'83A\\f2\\'d6\\'d0\\f3\\'c7\\'d1\\f4\\'a4\\'a4 \\'93}",
       u"\u65E5\u672C\u30A2\u4E2D\uD55C\u4E2D \uFFFD"_qs},
      {"the symbol font's bytes are its symbols", "{\\rtf1{\\fonttbl{\\f1\\fcharset2 Symbol;}{\\f2\\fcharset2 Wingdings;}}"
       "\\f1\\'61\\'b7\\'20x\\f2\\'b7}", u"\u03B1\u2022 x\u00B7"_qs},
      {"list labels are text", "{\\rtf1{\\listtext\\pard\\plain 1.\\tab}One\\par{\\pntext\\'b7\\tab}{\\*\\pn\\pnlvlblt{\\pntxtb x}}Two}",
       u"1.\tOne\n\u00B7\tTwo"_qs},
      {"a text box's lines follow its anchor's line",
       "{\\rtf1 Anchor{\\shp{\\*\\shpinst{\\sp{\\sn t}{\\sv 1}}{\\shptxt Box one\\par Box two\\par}}{\\shprslt Box one}} end\\line "
       "soft\\par Next}", "Anchor end\nsoft\nBox one\nBox two\nNext"},
      {"a text box at the end", "{\\rtf1 A{\\shp{\\*\\shpinst{\\shptxt B}}}}", "A\nB"},
      {"a text box in a skipped destination stays skipped", "{\\rtf1 A{\\header{\\shp{\\*\\shpinst{\\shptxt B}}}}C}", "AC"},
  };
  // The case's name is printed with each failure, so a differing row reads by its name.
  for (const auto& c : cases) EXPECT_EQ(imported(c.rtf), c.text) << c.name;
}

TEST(RtfHelperTest, RefusesWhatCannotBeRead) {
  // Each tuple names the input, its bytes and the kind of refusal expected; nesting and size are
  // both refused before any text is given back.
  const std::tuple<const char*, QByteArray, LoadErrorKind> cases[] = {
      {"a stray closing brace", "{\\rtf1 a}}", LoadErrorKind::damagedRtf},
      {"a character code beyond Unicode", "{\\rtf1 \\u1114112?}", LoadErrorKind::damagedRtf},
      {"a character code below -65536", "{\\rtf1 \\u-70000?}", LoadErrorKind::damagedRtf},
      {"groups nested 1,001 deep", QByteArray(1001, '{') + QByteArray(1001, '}'), LoadErrorKind::damagedRtf},
      {"groups nested 100,000 deep", QByteArray(100000, '{') + "x" + QByteArray(100000, '}'), LoadErrorKind::damagedRtf},
      {"over 64 MiB", QByteArray(RtfHelper::maxInputBytes + 1, ' '), LoadErrorKind::tooLarge},
      {"more lines than a script holds", paragraphMarks(ImportFile::maxLines + 1), LoadErrorKind::tooManyLines},
  };
  for (const auto& [name, rtf, kind] : cases) EXPECT_EQ(refusal(rtf), kind) << name;
  // 1,000 nested groups still read, so the depth limit lies between the 1,000 accepted here and
  // the 1,001 refused above.
  EXPECT_EQ(imported(QByteArray(1000, '{') + "deep" + QByteArray(1000, '}')), QStringLiteral("deep"));
  // The last paragraph mark ends the last line.
  EXPECT_EQ(refusal(paragraphMarks(ImportFile::maxLines)), std::nullopt);
}

TEST(RtfHelperTest, WritesOneParagraphPerLineInAscii) {
  // A fixed header, then one line of text per line: braces and backslashes are escaped, and each
  // line ends with "\par" and a newline before the closing brace.
  EXPECT_EQ(RtfHelper::writeDocumentData({QStringLiteral("a{b}"), QStringLiteral("c\\d")}),
            QStringLiteral("{\\rtf1\\ansi{\\fonttbl\\f0\\fswiss Helvetica;}{\\*\\generator Kestrivane;}\\f0\\pard\n"
                           "a\\{b\\}\\par\n"
                           "c\\\\d\\par\n"
                           "}"));
  const QString written = RtfHelper::writeDocumentData({u"\u00E9\u2014\uFFFC\U0001F3AC"_qs});
  EXPECT_TRUE(written.contains(QStringLiteral("\\u233?\\u8212?\\u-4?\\u-10180?\\u-8276?\\par")));
  // Every written character is below 0x80, so the output is plain ASCII.
  for (const QChar c : written) EXPECT_LT(c.unicode(), 0x80);
}

TEST(RtfHelperTest, ReadFileRefusesALargeFileBeforeReadingIt) {
  QTemporaryDir dir;
  const QString small = dir.filePath(QStringLiteral("small.rtf"));
  ASSERT_TRUE(TestSupport::writeFile(small, "{\\rtf1 x}"));
  EXPECT_EQ(QCoro::waitFor(RtfHelper::readFile(small)), QByteArray("{\\rtf1 x}"));
  QFile large(dir.filePath(QStringLiteral("large.rtf")));
  ASSERT_TRUE(large.open(QIODevice::WriteOnly));
  // One byte over the limit. The file is extended without writing, so it takes little disk space.
  ASSERT_TRUE(large.resize(RtfHelper::maxInputBytes + 1));  // sparse: nothing is written
  large.close();
  EXPECT_TRUE(TestSupport::failsWith<std::runtime_error>(RtfHelper::readFile(large.fileName())));
  // A missing file fails with the same exception type as an oversized one.
  EXPECT_TRUE(TestSupport::failsWith<std::runtime_error>(RtfHelper::readFile(dir.filePath(QStringLiteral("missing.rtf")))));
}
