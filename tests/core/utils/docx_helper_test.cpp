/*
 * Tests the DOCX reader and writer by building Word archives in memory with libzip and comparing
 * what comes back. The reader is fed small bodies wrapped by documentXml and zipOf; the fixture
 * writes each archive to a numbered file, imports it as a single insert operation and strips the
 * final line break. Cases cover paragraphs, runs, tracked changes, damaged or oversized archives,
 * deep or huge XML and line limits, where refusals are checked by exception type or LoadErrorKind.
 * The writer is checked by re-reading its archive, finding the filled list controls,
 * round-tripping the text and comparing every other entry with the shipped template.
 */
#include <gtest/gtest.h>
#include <zip.h>
#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>
#include <map>
#include <optional>
#include <tuple>
#include <pugixml.hpp>
#include <stdexcept>
#include <string>
#include "core/json_util.h"
#include "core/utils/docx_helper.h"
#include "core/utils/import_file.h"
#include "core/utils/load_error.h"
#include "core/utils/misc_helper_assets.h"
#include "support/test_support.h"

namespace {
using Entries = std::map<std::string, std::string>;

// Declares every prefix the test bodies use, so a body may mix w, mc, wps, v and m elements
// without declaring them itself.
const char* const namespaces =
    "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
    "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" "
    "xmlns:wps=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\" "
    "xmlns:v=\"urn:schemas-microsoft-com:vml\" "
    "xmlns:m=\"http://schemas.openxmlformats.org/officeDocument/2006/math\"";

std::string documentXml(const std::string& body) {
  return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><w:document ") + namespaces +
         "><w:body>" + body + "</w:body></w:document>";
}

// A ZIP archive of the entries, written with libzip.
QByteArray zipOf(const Entries& entries) {
  // libzip writes to a path, so the archive is built in a temporary directory and read back as
  // bytes before that directory is removed.
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("made.zip"));
  int error = 0;
  zip_t* zip = zip_open(path.toLocal8Bit().constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  EXPECT_NE(zip, nullptr);
  for (const auto& [name, data] : entries) {
    // The source points at the map's string without copying, which is fine because entries
    // outlives zip_close, where the data is actually read.
    zip_source_t* source = zip_source_buffer(zip, data.data(), data.size(), 0);
    const zip_int64_t index = zip_file_add(zip, name.c_str(), source, ZIP_FL_ENC_UTF_8);
    EXPECT_GE(index, 0);
    // Deflate at level 1 makes the compressed size differ from the real one, which
    // withDeclaredSize relies on to make its headers lie.
    zip_set_file_compression(zip, zip_uint64_t(index), ZIP_CM_DEFLATE, 1);
  }
  EXPECT_EQ(zip_close(zip), 0);
  return TestSupport::readFile(path);
}

// Every entry of an archive, for comparing.
Entries entriesOf(const QByteArray& bytes) {
  Entries entries;
  zip_error_t error;
  zip_error_init(&error);
  // Reads straight from the byte array without a file; zip_discard then closes the archive without
  // writing anything.
  zip_source_t* source = zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error);
  zip_t* zip = zip_open_from_source(source, ZIP_RDONLY, &error);
  EXPECT_NE(zip, nullptr);
  if (!zip) return entries;
  for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i) {
    zip_stat_t stat;
    zip_stat_index(zip, zip_uint64_t(i), 0, &stat);
    std::string data(stat.size, '\0');
    zip_file_t* file = zip_fopen_index(zip, zip_uint64_t(i), 0);
    EXPECT_EQ(zip_fread(file, data.data(), data.size()), zip_int64_t(data.size()));
    zip_fclose(file);
    entries[stat.name] = data;
  }
  zip_discard(zip);
  return entries;
}

// The archive with every header claiming that each entry unpacks to size bytes.
QByteArray withDeclaredSize(QByteArray zip, quint32 size) {
  // Scans for each header signature and writes size little-endian into the four bytes at the given
  // offset from it; the offsets 22 and 24 follow the ZIP layout of the two header kinds.
  auto patch = [&zip, size](const char* signature, int offset) {
    for (qsizetype at = zip.indexOf(signature); at >= 0; at = zip.indexOf(signature, at + 4))
      for (int i = 0; i < 4; ++i) zip[at + offset + i] = char((size >> (8 * i)) & 0xFF);
  };
  patch("PK\x03\x04", 22);
  patch("PK\x01\x02", 24);
  return zip;
}

class DocxHelperTest : public ::testing::Test {
 protected:
  QString write(const QByteArray& bytes) {
    // The counter gives every written archive a new name, so several imports in one test never
    // overwrite each other.
    const QString path = dir.filePath(QStringLiteral("file%1.docx").arg(++count));
    EXPECT_TRUE(TestSupport::writeFile(path, bytes));
    return path;
  }
  // The imported text, without the document's own final line break.
  QString imported(const QByteArray& docx) {
    // A plain document imports as exactly one insert operation; its text ends in a line break,
    // which chop removes, so "Hello" is returned for one paragraph.
    const Json ops = parseJson(QCoro::waitFor(DocxHelper::getDocumentData(write(docx))));
    EXPECT_EQ(ops.size(), 1u);
    QString text = fromStd(ops.at(0).at("insert").get<std::string>());
    text.chop(1);
    return text;
  }
  QString importedBody(const std::string& body) { return imported(zipOf({{"word/document.xml", documentXml(body)}})); }
  // True when the import coroutine fails with a std::runtime_error.
  bool refused(const QByteArray& docx) {
    return TestSupport::failsWith<std::runtime_error>(DocxHelper::getDocumentData(write(docx)));
  }
  // Why the file is refused; none when it is read.
  static std::optional<LoadErrorKind> refusal(const QByteArray& docx) {
    try {
      // textOf is called directly so that the LoadError kind can be read; any other exception type
      // is not caught here.
      DocxHelper::textOf(docx);
    } catch (const LoadError& e) {
      return e.kind();
    }
    return std::nullopt;
  }

  QTemporaryDir dir;
  int count = 0;
};

// xml:space="preserve" keeps leading and trailing blanks of the text.
std::string paragraph(const std::string& text) { return "<w:p><w:r><w:t xml:space=\"preserve\">" + text + "</w:t></w:r></w:p>"; }
}  // namespace

TEST_F(DocxHelperTest, ReadsOneLinePerParagraph) {
  const std::string box = "<w:txbxContent>" + paragraph("Boxed") + "</w:txbxContent>";
  // Each row is a name printed on failure, a document body, and the expected text with paragraphs
  // joined by line breaks.
  const std::tuple<const char*, std::string, QString> cases[] = {
      {"three paragraphs, the middle one empty", paragraph("One") + "<w:p/>" + paragraph("Three"), "One\n\nThree"},
      {"runs joined", "<w:p><w:r><w:t>Spl</w:t></w:r><w:r><w:rPr><w:b/></w:rPr><w:t xml:space=\"preserve\">it </w:t>"
                      "</w:r><w:r><w:t>runs</w:t></w:r></w:p>", "Split runs"},
      {"leading blanks in a text of their own",
       "<w:p><w:r><w:t xml:space=\"preserve\">    </w:t></w:r><w:r><w:t>four</w:t></w:r></w:p>", "    four"},
      {"a run's tab and breaks stand between its texts",
       "<w:p><w:r><w:t>a</w:t><w:tab/><w:br/><w:t>b</w:t><w:cr/><w:t>c</w:t><w:br w:type=\"page\"/></w:r></w:p>",
       "a\t\nb\nc"},
      {"characters written as elements",
       "<w:p><w:r><w:t>well</w:t><w:noBreakHyphen/><w:t>known soft</w:t><w:softHyphen/><w:t>ware</w:t></w:r></w:p>"
       "<w:p><w:r><w:t>left</w:t><w:ptab w:alignment=\"right\"/><w:t>right</w:t></w:r></w:p>"
       "<w:p><w:r><w:sym w:font=\"Symbol\" w:char=\"F061\"/><w:sym w:font=\"Symbol\" w:char=\"F0B7\"/>"
       "<w:sym w:font=\"Symbol\" w:char=\"F0FE\"/><w:sym w:font=\"Wingdings\" w:char=\"F0FC\"/>"
       "<w:sym w:font=\"Times New Roman\" w:char=\"F0E9\"/><w:sym w:char=\"2014\"/><w:sym w:char=\"zz\"/>"
       "<w:sym w:char=\"D800\"/></w:r></w:p>",
       u"well\u2011known software\nleft\tright\n\u03B1\u2022\uF0FE\uF0FC\u00E9\u2014"_qs},
      {"hidden runs are left out",
       "<w:p><w:r><w:t xml:space=\"preserve\">Shown </w:t></w:r><w:r><w:rPr><w:vanish/></w:rPr><w:t>HIDDEN</w:t></w:r>"
       "<w:r><w:rPr><w:b/><w:vanish w:val=\"true\"/></w:rPr><w:tab/></w:r><w:r><w:t>text</w:t></w:r>"
       "<w:r><w:rPr><w:vanish w:val=\"0\"/></w:rPr><w:t xml:space=\"preserve\"> too</w:t></w:r>"
       "<w:r><w:rPr><w:vanish w:val=\"false\"/></w:rPr><w:t>!</w:t></w:r></w:p>",
       "Shown text too!"},
      {"a page break starts a line but makes no empty one",
       "<w:p><w:r><w:t>a</w:t><w:br w:type=\"page\"/><w:t>b</w:t></w:r></w:p><w:p><w:r><w:br w:type=\"page\"/></w:r></w:p>"
       "<w:p><w:r><w:br w:type=\"page\"/><w:t>c</w:t><w:br w:type=\"page\"/></w:r></w:p><w:p/>"
       "<w:p><w:r><w:t>d</w:t><w:br/><w:br w:type=\"page\"/><w:t>e</w:t></w:r></w:p>",
       "a\nb\nc\n\nd\ne"},
      {"line and paragraph separators and other line ends",
       "<w:p><w:r><w:t>a\xE2\x80\xA8" "b\xE2\x80\xA9" "c\xC2\x85</w:t></w:r></w:p>" + paragraph("d"), "a\nb\nc\n\nd"},
      {"tab stops are no tabs", "<w:p><w:pPr><w:tabs><w:tab w:val=\"left\" w:pos=\"720\"/></w:tabs></w:pPr><w:r>"
                                "<w:t>x</w:t></w:r></w:p>", "x"},
      {"a text box is its own line, its fallback copy skipped",
       "<w:p><w:r><w:t>Before</w:t></w:r><w:r><mc:AlternateContent><mc:Choice Requires=\"wps\"><w:drawing><wps:txbx>" +
           box + "</wps:txbx></w:drawing></mc:Choice><mc:Fallback><w:pict><v:textbox>" + box +
           "</v:textbox></w:pict></mc:Fallback></mc:AlternateContent></w:r><w:r><w:t xml:space=\"preserve\"> after</w:t>"
           "</w:r></w:p>" + paragraph("Next"),
       "Before after\nBoxed\nNext"},
      {"texts of any namespace, escapes and CDATA",
       "<w:p><w:r><w:t>a &amp; &lt;b&gt; &#233;</w:t><m:t>+m</m:t><w:t><![CDATA[<c>]]></w:t></w:r></w:p>",
       u"a & <b> \u00E9+m<c>"_qs},
      {"deleted text and field codes are not text",
       "<w:p><w:r><w:delText>gone</w:delText><w:instrText>PAGE</w:instrText><w:t>kept</w:t></w:r></w:p>", "kept"},
      {"Unicode", paragraph("\xce\x9a\xce\xb1\xce\xbb\xce\xb7") + paragraph("\xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x8e\xac"),
       u"\u039A\u03B1\u03BB\u03B7\n\u65E5\u672C \U0001F3AC"_qs},
      {"no paragraph at all", "<w:sectPr/>", ""},
  };
  for (const auto& [name, body, text] : cases) EXPECT_EQ(importedBody(body), text) << name;
}

TEST_F(DocxHelperTest, TrackedChangesGiveWhatTheAuthorKept) {
  // Every kind of content a run or paragraph holds, inside each kind of tracked change: what a
  // deletion or a move's old place holds is gone, an insertion or a move's new place reads as the
  // same content untracked.
  const std::string contents[] = {
      "<w:r><w:t>x</w:t></w:r>",
      "<w:r><w:delText>x</w:delText><w:delInstrText>PAGE</w:delInstrText></w:r>",
      "<w:r><w:tab/></w:r>",
      "<w:r><w:ptab w:alignment=\"right\"/></w:r>",
      "<w:r><w:br/></w:r>",
      "<w:r><w:br w:type=\"page\"/><w:t>x</w:t></w:r>",
      "<w:r><w:cr/></w:r>",
      "<w:r><w:noBreakHyphen/></w:r>",
      "<w:r><w:sym w:font=\"Symbol\" w:char=\"F061\"/></w:r>",
      "<w:r><w:rPr><w:b/></w:rPr><w:t xml:space=\"preserve\"> two </w:t><w:tab/><w:t>runs</w:t></w:r>",
      "<w:hyperlink><w:r><w:t>link</w:t></w:r></w:hyperlink>",
      "<w:fldSimple w:instr=\"PAGE\"><w:r><w:t>3</w:t></w:r></w:fldSimple>",
      "<w:r><mc:AlternateContent><mc:Choice Requires=\"wps\"><w:drawing><wps:txbx><w:txbxContent>" +
          paragraph("box") + "</w:txbxContent></wps:txbx></w:drawing></mc:Choice></mc:AlternateContent></w:r>",
      "<m:oMath><m:r><m:t>x</m:t></m:r></m:oMath>",
  };
  // Places the content between "a" and "b" in one paragraph, followed by a paragraph "next", so
  // removed content reads as "ab\nnext".
  auto inParagraph = [](const std::string& content) {
    return "<w:p><w:r><w:t>a</w:t></w:r>" + content + "<w:r><w:t>b</w:t></w:r></w:p>" + paragraph("next");
  };
  // Wraps the content in a tracked-change element of the given kind with the id and author
  // attributes such elements carry.
  auto tracked = [](const char* kind, const std::string& content) {
    return std::string("<w:") + kind + " w:id=\"1\" w:author=\"A\">" + content + "</w:" + kind + ">";
  };
  for (const std::string& content : contents) {
    // The untracked reading is the reference, so an insertion or a move's new place must read
    // exactly like the plain content.
    const QString untracked = importedBody(inParagraph(content));
    for (const char* kind : {"del", "moveFrom"})
      EXPECT_EQ(importedBody(inParagraph(tracked(kind, content))), QStringLiteral("ab\nnext")) << kind << " " << content;
    for (const char* kind : {"ins", "moveTo"})
      EXPECT_EQ(importedBody(inParagraph(tracked(kind, content))), untracked) << kind << " " << content;
  }

  // A paragraph mark that is deleted, moved away or hidden joins the paragraph to the next one.
  const std::pair<const char*, bool> marks[] = {
      {"<w:del w:id=\"1\" w:author=\"A\"/>", true},      {"<w:moveFrom w:id=\"1\" w:author=\"A\"/>", true},
      {"<w:ins w:id=\"1\" w:author=\"A\"/>", false},     {"<w:moveTo w:id=\"1\" w:author=\"A\"/>", false},
      {"<w:vanish/>", true},                               {"<w:vanish w:val=\"0\"/>", false},
      {"<w:specialVanish/>", true},                        {"<w:b/>", false},
  };
  // The first paragraph's mark carries the property, then comes a plain "two", then an empty
  // paragraph with the same mark. When the mark joins, "one" and "two" merge and the last
  // paragraph adds no line, giving "onetwo". Otherwise the lines "one", "two" and an empty one
  // give "one\ntwo\n" after the final break is chopped.
  for (const auto& [mark, joins] : marks) {
    const std::string body = "<w:p><w:pPr><w:rPr>" + std::string(mark) + "</w:rPr></w:pPr><w:r><w:t>one</w:t></w:r></w:p>" +
                             paragraph("two") + "<w:p><w:pPr><w:rPr>" + mark + "</w:rPr></w:pPr></w:p>";
    EXPECT_EQ(importedBody(body), joins ? QStringLiteral("onetwo") : QStringLiteral("one\ntwo\n")) << mark;
  }
}

TEST_F(DocxHelperTest, ReadsNoDocumentTypeAndNoEntity) {
  // The document type declares an external entity naming a real fixture file; the expected text
  // keeps "&x;" literally, so neither the declaration nor the file is read.
  const std::string xml = std::string("<?xml version=\"1.0\"?><!DOCTYPE w:document [<!ENTITY x SYSTEM \"") +
                          TestSupport::fixture("office/office_source.fodt").toStdString() + "\">]><w:document " +
                          namespaces + "><w:body>" + paragraph("a&x;b") + "</w:body></w:document>";
  EXPECT_EQ(imported(zipOf({{"word/document.xml", xml}})), QStringLiteral("a&x;b"));
}

TEST_F(DocxHelperTest, AnArchiveWithoutTheDocumentGivesOneEmptyLine) {
  // Without word/document.xml the import still succeeds with one empty line, the single insert of
  // "\n".
  const Json ops = parseJson(QCoro::waitFor(DocxHelper::getDocumentData(write(zipOf({{"word/other.xml", "<x/>"}})))));
  EXPECT_EQ(ops, Json::array({Json{{"insert", "\n"}}}));
  // The name must match exactly.
  EXPECT_EQ(imported(zipOf({{"Word/Document.xml", documentXml(paragraph("x"))}})), QString());
}

TEST_F(DocxHelperTest, RefusesBadFiles) {
  const QByteArray good = zipOf({{"word/document.xml", documentXml(paragraph("Hello"))}});
  // Wraps the given content in depth levels of <a> elements.
  auto nested = [](int depth, const std::string& inside) {
    std::string xml;
    for (int i = 0; i < depth; ++i) xml += "<a>";
    xml += inside;
    for (int i = 0; i < depth; ++i) xml += "</a>";
    return xml;
  };
  std::string flat;
  // 17 << 20 is 17,825,792 empty elements, a flat tree with a very large node count.
  for (int i = 0; i < (17 << 20); ++i) flat += "<a/>";
  const std::pair<const char*, QByteArray> cases[] = {
      {"not a ZIP", "Hello, I am plain text"},
      {"an empty file", ""},
      {"truncated", good.left(good.size() / 2)},
      {"not XML", zipOf({{"word/document.xml", "<w:document><w:p>open"}})},
      {"not UTF-8", zipOf({{"word/document.xml", documentXml(paragraph("caf\xe9"))}})},
      {"nesting 100,000 deep", zipOf({{"word/document.xml", documentXml(nested(100000, ""))}})},
      // document > body > 996 groups > p > r > t: 1,001 levels
      {"nesting 1,001 deep", zipOf({{"word/document.xml", documentXml(nested(996, paragraph("deep")))}})},
      {"a zip bomb whose header lies", withDeclaredSize(zipOf({{"word/document.xml", documentXml(std::string(
                                                                 DocxHelper::maxUnpackedBytes, ' '))}}), 1000)},
      {"entries that add up past the limit",
       zipOf({{"word/document.xml", documentXml("")}, {"a", std::string(DocxHelper::maxUnpackedBytes / 2 + 1, ' ')},
              {"b", std::string(DocxHelper::maxUnpackedBytes / 2 + 1, ' ')}})},
      {"a tree larger than its ceiling", zipOf({{"word/document.xml", documentXml(flat)}})},
  };
  // Every bad case must fail with a runtime error; afterwards the good archive still reads,
  // showing the refusals left nothing behind.
  for (const auto& [name, docx] : cases) EXPECT_TRUE(refused(docx)) << name;
  EXPECT_EQ(imported(good), QStringLiteral("Hello"));
  // Here 995 groups plus document, body, p, r and t make 1,000 levels, which is still read, while
  // the 996 above make 1,001 and are refused.
  EXPECT_EQ(importedBody(nested(995, paragraph("deep"))), QStringLiteral("deep"));
}

TEST_F(DocxHelperTest, RefusesMoreLinesThanAScriptHolds) {
  // Builds count copies of piece, reserving the space first because these strings reach the line
  // limit in size.
  auto repeated = [](const std::string& piece, qint64 count) {
    std::string out;
    out.reserve(size_t(count) * piece.size());
    for (qint64 i = 0; i < count; ++i) out += piece;
    return out;
  };
  // Paragraphs, breaks and separators each count as a line. With limit breaks in one paragraph
  // there are limit + 1 lines and the file is refused, while limit − 1 separators give exactly
  // limit lines and it is read.
  const qint64 limit = ImportFile::maxLines;
  const std::tuple<const char*, std::string, std::optional<LoadErrorKind>> cases[] = {
      {"as many paragraphs as a script holds", repeated("<w:p/>", limit), std::nullopt},
      {"one paragraph more", repeated("<w:p/>", limit + 1), LoadErrorKind::tooManyLines},
      {"breaks count as lines", "<w:p><w:r>" + repeated("<w:br/>", limit) + "</w:r></w:p>", LoadErrorKind::tooManyLines},
      {"separators count as lines",
       "<w:p><w:r><w:t>" + repeated("x\xE2\x80\xA9", limit) + "</w:t></w:r></w:p>", LoadErrorKind::tooManyLines},
      {"as many separated lines as a script holds",
       "<w:p><w:r><w:t>" + repeated("x\xE2\x80\xA8", limit - 1) + "</w:t></w:r></w:p>", std::nullopt},
  };
  for (const auto& [name, body, kind] : cases)
    EXPECT_EQ(refusal(zipOf({{"word/document.xml", documentXml(body)}})), kind) << name;
}

TEST_F(DocxHelperTest, ExportFillsOneListItemPerLineAndCopiesTheRest) {
  const QStringList lines = {QStringLiteral("One"), QString(), QStringLiteral("  two blanks"),
                             u"\u00E9 \u65E5\u672C \U0001F3AC \uFFFC"_qs,
                             QStringLiteral("bad\u0001 ") + QChar(0xFFFE) + QChar(0xD800) + QStringLiteral(" chars\tkept")};
  // The lines include an empty one, leading blanks, characters beyond the Basic Multilingual Plane
  // and characters XML cannot hold.
  const QByteArray written = DocxHelper::writeDocumentData(lines);
  const Entries before = entriesOf(MiscHelperAssets::instance().bytes(DocxHelper::templateAsset));
  Entries after = entriesOf(written);
  ASSERT_EQ(after.size(), before.size());
  // Only word/document.xml may differ from the template; every other entry must be copied byte for
  // byte and none added or dropped.
  for (const auto& [name, data] : before) EXPECT_TRUE(name == "word/document.xml" || after[name] == data) << name;

  pugi::xml_document document;
  // parse_ws_pcdata keeps text nodes made only of whitespace, which a line of blanks would
  // otherwise lose when re-read.
  ASSERT_TRUE(document.load_string(after["word/document.xml"].c_str(), pugi::parse_default | pugi::parse_ws_pcdata));
  const pugi::xpath_node list = document.select_node("//w:sdt[w:sdtPr/w:tag/@w:val='multilineList']/w:sdtContent");
  ASSERT_TRUE(list);
  QStringList texts;
  // Each child of the list's content is one line, holding a plain-text control whose text control
  // carries the w:t element.
  for (pugi::xml_node item = list.node().first_child(); item; item = item.next_sibling()) {
    const pugi::xpath_node t = item.select_node(
        ".//w:sdt[w:sdtPr/w:tag/@w:val='multilinePlain']//w:sdt[w:sdtPr/w:tag/@w:val='multilineText']//w:t");
    ASSERT_TRUE(t);
    EXPECT_STREQ(t.node().attribute("xml:space").value(), "preserve");
    texts << QString::fromUtf8(t.node().text().get());
  }
  QStringList expected = lines;
  // The characters between "bad" and the two blanks are dropped while the tab stays, so the line
  // reads "bad  chars\tkept".
  expected.last() = QStringLiteral("bad  chars\tkept");
  EXPECT_EQ(texts, expected);
  // Importing the written file gives back the cleaned lines joined by line breaks, closing the
  // round trip.
  EXPECT_EQ(imported(written), expected.join(QLatin1Char('\n')));
  EXPECT_EQ(DocxHelper::writeDocumentData(lines), written) << "equal scripts give equal files";
  // An empty script still yields an archive with all the template's entries.
  EXPECT_EQ(entriesOf(DocxHelper::writeDocumentData({})).size(), before.size());
}

TEST_F(DocxHelperTest, ATemplateThatCannotBeFilledFailsTheExport) {
  // The four templates are not a ZIP, lack the document, have a document without the list
  // controls, and hold broken XML; each must throw.
  const QByteArray cases[] = {
      "not a zip",
      zipOf({{"word/styles.xml", "<x/>"}}),
      zipOf({{"word/document.xml", documentXml(paragraph("no controls"))}}),
      zipOf({{"word/document.xml", "<broken"}}),
  };
  for (const QByteArray& templateBytes : cases)
    EXPECT_THROW(DocxHelper::fillTemplate(templateBytes, {QStringLiteral("line")}), std::runtime_error);
}

TEST_F(DocxHelperTest, TheShippedTemplateIsTheOneItsPartsMake) {
  // scripts/template-docx builds the template from these parts.
  const QDir parts(TestSupport::fixture(QStringLiteral("../../app/assets_src/template_docx")));
  ASSERT_TRUE(parts.exists());
  Entries expected;
  // Collects every file under the parts directory, hidden ones included, keyed by its relative
  // path as a ZIP entry name, so the shipped asset must hold exactly these entries with identical
  // bytes.
  QDirIterator it(parts.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    expected[parts.relativeFilePath(path).toStdString()] = TestSupport::readFile(path).toStdString();
  }
  EXPECT_EQ(entriesOf(MiscHelperAssets::instance().bytes(DocxHelper::templateAsset)), expected);
}
