// RTF and DOCX both ways: our exports read back, files a word processor wrote, and our exports opened
// by that word processor. The last needs LibreOffice (scripts/test and scripts/office-check install it).
#include <gtest/gtest.h>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include "core/json_util.h"
#include "core/utils/docx_helper.h"
#include "core/utils/rtf_helper.h"
#include "globals/models/bookmark_embed.h"
#include "globals/models/soft_line_ends.h"
#include "globals/models/universal_document.h"
#include "globals/models/universal_script.h"
#include "modules/editor/editor_controller.h"
#include "support/test_support.h"

namespace {
// The lines of the script an operation-list JSON text holds.
QStringList linesOfDocumentData(const QString& data) {
  const Json ops = parseJson(data);
  EXPECT_EQ(ops.size(), 1u);
  QString text = fromStd(ops.at(0).at("insert").get<std::string>());
  text.chop(1);  // the document's own final line break
  return text.split(QLatin1Char('\n'));
}

// A line of pieces repeated until it is longer than the editor holds a line whole, so that the
// editor cuts it where it can.
QString longLine(const QString& piece) {
  QString line;
  while (line.size() <= SoftLineEnds::longLineLength) line += piece;
  return line;
}

// The bookmark line of a script: the editor holds an embed there, which each export writes as this.
const QChar bookmark(0xFFFC);

const std::vector<QStringList>& scripts() {
  static const std::vector<QStringList> all = {
      {QStringLiteral("Good evening."), QStringLiteral("ASCII with {braces}, a \\ backslash and \"quotes\".")},
      {u"Caf\u00E9 d\u00E9j\u00E0 vu \u2013 na\u00EFve \u20AC"_qs, u"\u00C5ngstr\u00F6m \u0141\u00F3d\u017A \u0151"_qs},
      {u"\u039A\u03B1\u03BB\u03B7\u03BC\u03AD\u03C1\u03B1 \u03BA\u03CC\u03C3\u03BC\u03B5"_qs},
      {u"\u65E5\u672C\u8A9E\u306E\u30C6\u30AD\u30B9\u30C8"_qs, u"\uD55C\uAD6D\uC5B4 \u4E2D\u6587"_qs},
      {u"Action \U0001F3AC rolling \U0001F600"_qs},
      {QStringLiteral("    four leading blanks"), QString(), QString(), QStringLiteral(" one")},
      {QString(), QStringLiteral("first and last lines empty"), QString()},
      {u"\uFFFC"_qs, QStringLiteral("?question first"), u"\u00E9?"_qs},
      {QStringLiteral("  two leading"), QStringLiteral("inner  two   three    four blanks"), QStringLiteral("trailing   "),
       QStringLiteral(" "), QStringLiteral("   "), QStringLiteral(" a  b   c ")},
      {QStringLiteral("\tleading tab"), QStringLiteral("inner\ttab\t\ttwo"), QStringLiteral("trailing tab\t"),
       QStringLiteral("\t \t  mixed \t")},
      {QStringLiteral("Before the bookmark"), QString(bookmark), QStringLiteral("After the bookmark")},
      // Long lines of every kind the editor cuts: blanks, one word, and characters that are more than
      // one unit each (combining marks on every letter, emoji joined and varied, CJK beyond the first plane).
      {longLine(QStringLiteral("word  and  blanks ")), longLine(QStringLiteral("oneword"))},
      {longLine(u"a\u0302\u0301e\u0301o\u0308u\u031B\u0323 "_qs), longLine(u"a\u0302\u0301e\u0301o\u0308u\u031B\u0323"_qs)},
      {longLine(u"\U0001F469\u200D\U0001F469\u200D\U0001F467\u2764\uFE0F\U0001F44D\U0001F3FD\U0001F3F3\uFE0F\u200D\U0001F308"_qs)},
      {longLine(u"\U00020000\U0002A6D6\U00020B9F\U0002A700"_qs)},
  };
  return all;
}

// Whether the lines are the ones wanted; where not, the first place they differ, in units around it,
// so that a fault in a line of thousands of characters reads in one line.
::testing::AssertionResult sameLines(const QStringList& got, const QStringList& want) {
  const QString a = got.join(QLatin1Char('\n'));
  const QString b = want.join(QLatin1Char('\n'));
  if (a == b) return ::testing::AssertionSuccess();
  qsizetype at = 0;
  while (at < a.size() && at < b.size() && a.at(at) == b.at(at)) ++at;
  auto around = [at](const QString& text) {
    std::string units;
    for (qsizetype i = std::max<qsizetype>(0, at - 4); i < std::min(text.size(), at + 8); ++i)
      units += (i == at ? "[" : " ") + QString::number(text.at(i).unicode(), 16).toStdString() + (i == at ? "]" : "");
    return units.empty() ? std::string(" (end)") : units;
  };
  return ::testing::AssertionFailure() << "line " << b.left(at).count(QLatin1Char('\n')) + 1 << " differs at unit " << at
                                       << ":" << around(a) << " where" << around(b) << " was wanted (" << got.size()
                                       << " lines, " << want.size() << " wanted)";
}

// The lines of each script as the editor exports them: held in a script as its content (a bookmark
// line as a bookmark, each long line cut as the editor cuts it) and given back as the exports take it.
QStringList exportedLines(const QStringList& lines) {
  Json ops = Json::array();
  for (const QString& line : lines) {
    if (line == QString(bookmark)) ops.push_back(Json{{"insert", BookmarkEmbed::blockEmbed(QStringLiteral("Mark"), std::nullopt)}});
    else if (!line.isEmpty()) ops.push_back(Json{{"insert", toStd(line)}});
    ops.push_back(Json{{"insert", "\n"}});
  }
  auto document = UniversalDocument::empty(nullptr);
  document->addScript(dumpJson(ops));
  return EditorController::linesOf(EditorController::plainTextOf(*document->scripts.back()));
}

// What tests/fixtures/office/make-fixtures.sh made from office_source.fodt holds.
QStringList officeSourceLines(bool) {
  QStringList lines = {
      QStringLiteral("Good evening, this is the news."),
      u"Caf\u00E9 d\u00E9j\u00E0 vu \u2013 na\u00EFve \u20AC \u201Cquoted\u201D"_qs,
      u"\u039A\u03B1\u03BB\u03B7\u03BC\u03AD\u03C1\u03B1 \u03BA\u03CC\u03C3\u03BC\u03B5"_qs,
      u"\u65E5\u672C\u8A9E\u306E\u30C6\u30AD\u30B9\u30C8"_qs,
      u"Action \U0001F3AC rolling"_qs,
      QStringLiteral("    Four leading blanks"),
      QString(),
      QStringLiteral("Split bold and italic runs"),
      QStringLiteral("Before the box"),
      // A text box's paragraph is a line of its own after the line it is anchored in.
      QStringLiteral("Boxed text"),
      QStringLiteral("Last line"),
  };
  return lines;
}

// What tests/fixtures/office/make-fixtures.sh made from office_layout.fodt holds: a link, a tab, a soft
// break and a table. RTF gives a table's cells side by side, DOCX one paragraph (so one line) each.
QStringList officeLayoutLines(bool docx) {
  QStringList lines = {QStringLiteral("Visit our news page tonight."), QStringLiteral("Cue\tSpeaker"),
                       QStringLiteral("Line one"), QStringLiteral("line two")};
  if (docx) lines << QStringLiteral("Intro") << QStringLiteral("Anna") << QStringLiteral("Weather") << QStringLiteral("Ben");
  else lines << QStringLiteral("Intro\tAnna") << QStringLiteral("Weather\tBen");
  return lines << QStringLiteral("After the table");
}

class OfficeRoundTripTest : public ::testing::Test {
 protected:
  // A fixture that is missing fails here, by name, rather than in a reader waited for below.
  static QString existingFixture(const QString& name) {
    const QString path = TestSupport::fixture(name);
    if (!QFileInfo::exists(path)) ADD_FAILURE() << "missing fixture: " << path.toStdString();
    return path;
  }
  QString writeDocx(const QStringList& lines, const QString& name = QStringLiteral("script.docx")) {
    const QString path = dir.filePath(name);
    EXPECT_TRUE(TestSupport::writeFile(path, DocxHelper::writeDocumentData(lines)));
    return path;
  }
  QTemporaryDir dir;
};
}  // namespace

TEST_F(OfficeRoundTripTest, ExportsReadBackAsTheSameLines) {
  for (size_t i = 0; i < scripts().size(); ++i) {
    const QStringList& lines = scripts()[i];
    EXPECT_TRUE(sameLines(linesOfDocumentData(RtfHelper::getDocumentData(RtfHelper::writeDocumentData(lines).toUtf8())), lines))
        << "script " << i;
    EXPECT_TRUE(sameLines(linesOfDocumentData(QCoro::waitFor(DocxHelper::getDocumentData(writeDocx(lines)))), lines))
        << "script " << i;
  }
}

TEST_F(OfficeRoundTripTest, FilesAWordProcessorWroteKeepTheirText) {
  const std::pair<const char*, QStringList (*)(bool)> sources[] = {{"office/office_source", officeSourceLines},
                                                                    {"office/office_layout", officeLayoutLines}};
  for (const auto& [source, expected] : sources) {
    const QString rtf = existingFixture(QString::fromLatin1(source) + QStringLiteral(".rtf"));
    const QString docx = existingFixture(QString::fromLatin1(source) + QStringLiteral(".docx"));
    if (HasFailure()) return;
    EXPECT_EQ(linesOfDocumentData(RtfHelper::getDocumentData(QCoro::waitFor(RtfHelper::readFile(rtf)))), expected(false))
        << source;
    EXPECT_EQ(linesOfDocumentData(QCoro::waitFor(DocxHelper::getDocumentData(docx))), expected(true)) << source;
  }
}

TEST_F(OfficeRoundTripTest, AWordProcessorOpensOurExportsWithTheirText) {
  const QString office = QStandardPaths::findExecutable(QStringLiteral("soffice"));
  // Where LibreOffice is installed for this check (scripts/test), its absence is a failure.
  if (office.isEmpty() && qEnvironmentVariableIsSet("KESTRIVANE_REQUIRE_OFFICE")) FAIL() << "LibreOffice is not installed";
  if (office.isEmpty()) GTEST_SKIP() << "LibreOffice is not installed; scripts/office-check installs it and runs this";
  // One file of each kind per script, all converted by one run of the word processor.
  QStringList inputs;
  for (size_t i = 0; i < scripts().size(); ++i) {
    const QStringList lines = exportedLines(scripts()[i]);
    EXPECT_TRUE(sameLines(lines, scripts()[i])) << "the editor's export of script " << i;
    const QString rtf = dir.filePath(QStringLiteral("script%1-rtf.rtf").arg(i));
    ASSERT_TRUE(TestSupport::writeFile(rtf, RtfHelper::writeDocumentData(lines).toUtf8()));
    inputs << rtf << writeDocx(lines, QStringLiteral("script%1-docx.docx").arg(i));
  }
  const QString out = dir.filePath(QStringLiteral("out"));
  // A profile and home of its own, so that runs side by side neither share nor wait for one instance.
  QProcess process;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("HOME"), dir.filePath(QStringLiteral("home")));
  process.setProcessEnvironment(environment);
  process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  process.start(office, QStringList{QStringLiteral("-env:UserInstallation=file://") + dir.filePath(QStringLiteral("profile")),
                                    QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                                    QStringLiteral("txt:Text (encoded):UTF8"), QStringLiteral("--outdir"), out} +
                        inputs);
  ASSERT_TRUE(process.waitForFinished(240000)) << process.errorString().toStdString();
  for (size_t i = 0; i < scripts().size(); ++i) {
    for (const char* kind : {"rtf", "docx"}) {
      const QString name = QStringLiteral("script%1-%2.txt").arg(i).arg(QLatin1String(kind));
      QString text = QString::fromUtf8(TestSupport::readFile(QDir(out).filePath(name)));
      if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
      text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
      if (text.endsWith(QLatin1Char('\n'))) text.chop(1);
      EXPECT_TRUE(sameLines(text.split(QLatin1Char('\n')), scripts()[i])) << name.toStdString();
    }
  }
}
