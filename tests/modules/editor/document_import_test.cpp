/*
 * Checks how DocumentImport turns plain text, RTF and Word files into a QTextDocument. It covers
 * which lines come out, which line ends split a line and which control characters are dropped,
 * where the line limit refuses a file, and whether very long lines or paragraphs of line
 * separators get laid out within a time bound. Tests read results through build, whose
 * ImportedContent holds a document, or through textOf, which returns text and throws LoadError
 * when it refuses a file. Inputs that are not fixtures are first written into the test's temporary
 * directory, and the file's extension picks the reader.
 */
#include <gtest/gtest.h>
#include <QFutureWatcher>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QThreadPool>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>
#include "core/background_job.h"
#include "core/utils/import_file.h"
#include "core/utils/load_error.h"
#include "globals/models/soft_line_ends.h"
#include "modules/editor/document_import.h"
#include "support/long_lines.h"
#include "support/test_support.h"

namespace {
// Gives one string per block, so a document is compared as its list of lines; a line separator
// left inside a block would stay inside one entry.
QStringList linesOf(const QTextDocument& document) {
  QStringList lines;
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) lines << block.text();
  return lines;
}

// Takes the text after the last dot, so "office/lists.docx" gives "docx"; a name with no dot gives
// the whole string back.
QString kindOf(const QString& path) { return path.section(QLatin1Char('.'), -1); }

// Why the file is refused; none when it is read.
std::optional<LoadErrorKind> refusal(const QString& path) {
  // Only the thrown LoadError's kind is kept; the text that textOf reads is thrown away.
  try {
    DocumentImport::textOf(path, kindOf(path), nullptr);
  } catch (const LoadError& e) {
    return e.kind();
  }
  return std::nullopt;
}

// Builds count copies of piece, so repeated("x\n", 3) is "x\nx\nx\n". Reserving first avoids
// regrowth for the million-line inputs.
QByteArray repeated(const QByteArray& piece, int count) {
  QByteArray out;
  out.reserve(piece.size() * count);
  for (int i = 0; i < count; ++i) out += piece;
  return out;
}

class DocumentImportTest : public ::testing::Test {
 protected:
  // A failed write is recorded as a test failure, but the path is still returned, so the case runs
  // on and fails on its own expectation too.
  QString file(const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    EXPECT_TRUE(TestSupport::writeFile(path, bytes));
    return path;
  }
  // Its files are removed when each test ends; names such as "a.txt" are reused between cases of
  // one test by overwriting.
  QTemporaryDir dir;
};
}  // namespace

TEST_F(DocumentImportTest, FilesAWordProcessorMarksUpGiveTheWordsItShows) {
  // Each fixture is paired with the lines a word processor would show: tracked insertions kept,
  // hidden text shown, code pages decoded to Unicode, list numbers and bullets written out before
  // a tab, table cells joined by tabs, and breaks leaving empty lines.
  const std::pair<const char*, QStringList> cases[] = {
      {"office/tracked_changes.rtf", {"Kept and INSERTED-WORDS end.", "Hidden text shown"}},
      {"office/code_pages.rtf",
       {u"\u041F\u0440\u0438\u0432\u0435\u0442"_qs, u"\u0391\u03B8\u03AE\u03BD\u03B1"_qs, u"caf\u00E9 \u03B1\u2022"_qs,
        u"\u65E5\u672C\u8A9E"_qs}},
      {"office/word_marks.rtf",
       {u"well\u2011known software"_qs, "Controls gone here", "Before the box after", "Boxed text", "Second box line",
        "Before the break", "", "After the break", "", "", "", "On a new page", "", "", "Next section"}},
      {"office/lists_tables.rtf",
       {"1.\tFirst numbered", "2.\tSecond numbered", u"\u2022\tBullet"_qs, "Cue\tSpeaker", "Outer\tIn one\tIn two",
        "Inner next\trow", "After the table"}},
      {"office/word_marks.docx",
       {u"well\u2011known software"_qs, u"Symbols \u03B1\u2022\uF0FC\u2014"_qs, "left\tright", "Shown text again",
        "Before the break", "After the break", "On a new page", "Kept INSERTED-WORDS end."}},
      {"office/tracked_changes.docx",
       {"Kept and new end", "Stayed", "BeforeAfter", "Then Moved words", "Cell kept", "1.\tFirst", "2.\tSecond",
        "3.\tJoined item", "Heading and its text"}},
      {"office/lists.docx",
       {"1.\tFirst numbered", "a)\tNested a", "b)\tNested b", "2.\tSecond numbered", "a)\tNested again",
        u"\u2022\tBullet"_qs, "III. Roman", "IV. Roman two", "Plain"}},
  };
  for (const auto& [name, lines] : cases) {
    const QString path = TestSupport::fixture(QString::fromLatin1(name));
    const ImportedContent content = DocumentImport::build(path, kindOf(path), nullptr, nullptr);
    EXPECT_EQ(linesOf(*content.document), lines) << name;
  }
}

TEST_F(DocumentImportTest, EveryLineEndEndsALineAndControlsAreDropped) {
  const std::pair<QByteArray, QStringList> cases[] = {
      {"a\xE2\x80\xA8" "b\xE2\x80\xA9" "c\xC2\x85" "d\x0B" "e\r\nf\rg", {"a", "b", "c", "d", "e", "f", "g"}},
      {"tab\tstays\x01\x08\x0C\x1F\x7F", {"tab\tstays"}},
      {"{\\rtf1 a\\u8232?b\\u8233?c\\'00\\u7?\\u12?d}", {"a", "b", "cd"}},
  };
  for (const auto& [bytes, lines] : cases) {
    // Bytes starting "{\rtf" go into an .rtf file so the RTF reader is chosen; all other bytes go
    // to the plain text reader.
    const QString path = file(bytes.startsWith("{\\rtf") ? QStringLiteral("a.rtf") : QStringLiteral("a.txt"), bytes);
    const ImportedContent content = DocumentImport::build(path, kindOf(path), nullptr, nullptr);
    EXPECT_EQ(linesOf(*content.document), lines) << bytes.toStdString();
  }
}

TEST_F(DocumentImportTest, APlainTextFilesLastLineEndEndsItsLastLine) {
  // A final line end closes the last line instead of opening an empty one. So "alpha\n\n" keeps
  // one empty line and gives "alpha\n", and a lone "\n" gives the same empty text as an empty
  // file.
  const std::pair<QByteArray, QString> cases[] = {
      {"alpha\nbeta\n", "alpha\nbeta"}, {"alpha\nbeta", "alpha\nbeta"}, {"alpha\r\nbeta\r\n", "alpha\nbeta"},
      {"alpha\n\n", "alpha\n"},         {"\n", ""},                     {"", ""},
  };
  for (const auto& [bytes, text] : cases)
    EXPECT_EQ(DocumentImport::textOf(file(QStringLiteral("t.txt"), bytes), QStringLiteral("txt"), nullptr), text)
        << bytes.toStdString();
}

TEST_F(DocumentImportTest, TheLineLimitCountsTheLinesTheScriptWillHold) {
  // Exactly limit lines are accepted, and limit + 1 lines are refused. Each separator case puts
  // limit separators between limit + 1 x's, one line too many. repeated("x\n", limit) ends its
  // last line without starting another, while one more "x" after it starts line limit + 1.
  const int limit = int(ImportFile::maxLines);
  const std::tuple<const char*, QString, std::optional<LoadErrorKind>> cases[] = {
      {"one run of a million paragraph separators", TestSupport::fixture(QStringLiteral("office/paragraph_separators.docx")),
       LoadErrorKind::tooManyLines},
      {"RTF paragraph separators", file(QStringLiteral("s.rtf"), "{\\rtf1 " + repeated("x\\u8233?", limit) + "x}"),
       LoadErrorKind::tooManyLines},
      {"plain text line separators", file(QStringLiteral("s.txt"), repeated("x\xE2\x80\xA8", limit) + "x"),
       LoadErrorKind::tooManyLines},
      {"as many lines as a script holds, the last one ended", file(QStringLiteral("n.txt"), repeated("x\n", limit)),
       std::nullopt},
      {"one line more", file(QStringLiteral("m.txt"), repeated("x\n", limit) + "x"), LoadErrorKind::tooManyLines},
  };
  // refusal gives std::nullopt for a file that is read, which is what the accepted case expects.
  for (const auto& [name, path, kind] : cases) EXPECT_EQ(refusal(path), kind) << name;
}

TEST_F(DocumentImportTest, ALineWithoutBlanksIsLaidOutSoon) {
  // Held whole, a line of megabytes without a blank took the text layout minutes: each row it
  // wrapped was looked for a place to break over the rest of the line. Held in pieces, it takes
  // seconds at most. Worked on a worker, so that a slow one fails the test instead of holding it.
  struct Case {
    const char* name;
    QByteArray text;
  };
  std::vector<Case> cases = {
      {"one word", QByteArray(2'000'000, 'x')},
      {"Chinese", repeated("\xe6\xbc\xa2\xe5\xad\x97", 500'000)},
  };
  // Characters of several units each, which no cut at a unit of its own would take apart.
  for (const LongLines::Kind& kind : LongLines::kinds())
    cases.push_back({kind.name, LongLines::line(kind, 1'000'000).toUtf8()});
  for (const auto& c : cases) {
    const QString path = file(QStringLiteral("line.txt"), c.text);
    // Handed to build and set only once the wait has run out, just before the process exits.
    std::atomic<bool> cancel{false};
    QFutureWatcher<int> watcher;
    QSignalSpy finished(&watcher, &QFutureWatcherBase::finished);
    // The lambda runs on the global pool, and the spy waits for the watcher's finished signal.
    // Setting a text width and asking for the last block's rectangle makes the layout reach the
    // end of the document.
    watcher.setFuture(startInPool<int>(QThreadPool::globalInstance(), [&path, &cancel] {
      const ImportedContent content = DocumentImport::build(path, QStringLiteral("txt"), &cancel, nullptr);
      content.document->setTextWidth(600);
      content.document->documentLayout()->blockBoundingRect(content.document->lastBlock());
      // QTextBlock::length counts a block's characters plus one for its separator, hence the bound
      // of longLineLength + 1 below. The 2,000,000-character line must therefore arrive cut into
      // many blocks.
      int longest = 0;
      for (QTextBlock block = content.document->begin(); block.isValid(); block = block.next())
        longest = std::max(longest, block.length());
      return longest;
    }));
    // wait returns false when 60 000 ms pass without the finished signal.
    if (!finished.wait(60000)) {
      cancel.store(true);
      std::fprintf(stderr, "The import and layout of %s were still running after a minute\n", c.name);
      std::_Exit(EXIT_FAILURE);  // the worker cannot be stopped, and waiting for it would hang the run
    }
    EXPECT_LE(watcher.result(), SoftLineEnds::longLineLength + 1) << c.name;
  }
}

TEST_F(DocumentImportTest, AParagraphOfLineSeparatorsBecomesLinesSoon) {
  // Held as one block, such a paragraph kept the text layout busy for minutes, beyond any cancel.
  // The import runs on a worker here so that a slow one fails the test instead of holding it.
  const QString path = TestSupport::fixture(QStringLiteral("office/line_separators.docx"));
  std::atomic<bool> cancel{false};
  QFutureWatcher<int> watcher;
  QSignalSpy finished(&watcher, &QFutureWatcherBase::finished);
  watcher.setFuture(startInPool<int>(QThreadPool::globalInstance(), [&path, &cancel] {
    const ImportedContent content = DocumentImport::build(path, QStringLiteral("docx"), &cancel, nullptr);
    int blocks = 0;
    // Returns -1 as soon as a block still holds a U+2028 line separator, so getting the expected
    // count means every separator became a block break.
    for (QTextBlock block = content.document->begin(); block.isValid(); block = block.next(), ++blocks)
      if (block.text().contains(QChar::LineSeparator)) return -1;
    return blocks;
  }));
  // Allows twice the time of the long-line test before giving up.
  if (!finished.wait(120000)) {
    cancel.store(true);
    std::fprintf(stderr, "The import of %s was still running after two minutes\n", qPrintable(path));
    std::_Exit(EXIT_FAILURE);  // the worker cannot be stopped, and waiting for it would hang the run
  }
  EXPECT_EQ(watcher.result(), 450001);
}
