// RTF and DOCX both ways: our exports read back, files a word processor wrote, and our exports opened
// by that word processor. The last needs LibreOffice (scripts/office-check installs it and runs this).
#include <gtest/gtest.h>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include "core/json_util.h"
#include "core/utils/docx_helper.h"
#include "core/utils/rtf_helper.h"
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
  };
  return all;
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
  for (const QStringList& lines : scripts()) {
    const std::string name = lines.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(linesOfDocumentData(RtfHelper::getDocumentData(RtfHelper::writeDocumentData(lines).toUtf8())), lines) << name;
    EXPECT_EQ(linesOfDocumentData(QCoro::waitFor(DocxHelper::getDocumentData(writeDocx(lines)))), lines) << name;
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
  if (office.isEmpty()) GTEST_SKIP() << "LibreOffice is not installed; scripts/office-check installs it and runs this";
  QStringList lines;
  for (const QStringList& script : scripts()) lines += script;
  const QString rtf = dir.filePath(QStringLiteral("from-rtf.rtf"));
  ASSERT_TRUE(TestSupport::writeFile(rtf, RtfHelper::writeDocumentData(lines).toUtf8()));
  const QString docx = writeDocx(lines, QStringLiteral("from-docx.docx"));
  const QString out = dir.filePath(QStringLiteral("out"));
  QProcess process;
  process.start(office, {QStringLiteral("-env:UserInstallation=file://") + dir.filePath(QStringLiteral("profile")),
                         QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                         QStringLiteral("txt:Text (encoded):UTF8"), QStringLiteral("--outdir"), out, rtf, docx});
  ASSERT_TRUE(process.waitForFinished(300000)) << process.errorString().toStdString();
  for (const char* name : {"from-rtf.txt", "from-docx.txt"}) {
    QString text = QString::fromUtf8(TestSupport::readFile(QDir(out).filePath(QString::fromLatin1(name))));
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (text.endsWith(QLatin1Char('\n'))) text.chop(1);
    EXPECT_EQ(text.split(QLatin1Char('\n')), lines) << name;
  }
}
