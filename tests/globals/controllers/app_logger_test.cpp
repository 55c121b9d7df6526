/*
 * Tests the log file writer and the logger built on it. For the writer they cover trimming a file
 * to its last 500 lines at initialize, creating a missing file, a folder that cannot be written,
 * replacing bytes that are not UTF-8, and how much of a huge file the trim reads. For the logger
 * they check the written line format, that stack lines follow an error entry with its label and
 * time, and that concurrent writers never split lines. The printer test checks that colour codes
 * reach only the console, and that stripping removes whole colour sequences only.
 */
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <thread>
#include <vector>
#include "globals/controllers/app_logger.h"
#include "support/test_support.h"

namespace {
// Reads the whole file as raw bytes, so byte-level differences such as replacement characters show
// up in comparisons.
QByteArray readAll(const QString& path) {
  QFile f(path);
  f.open(QIODevice::ReadOnly);
  return f.readAll();
}
void writeLines(const QString& path, int count) {
  QFile f(path);
  f.open(QIODevice::WriteOnly);
  for (int i = 1; i <= count; ++i) f.write(QByteArray("line ") + QByteArray::number(i) + "\n");
}

// A logger writing to a fresh file in a folder of its own.
class AppLoggerTest : public ::testing::Test {
 protected:
  // initialize runs before each test body, so the file exists and has been trimmed before the
  // logger writes.
  void SetUp() override { output.initialize(); }
  // Members initialize in declaration order, and this order needs it: path reads dir, output takes
  // path, and logger keeps a pointer to output.
  QTemporaryDir dir;
  const QString path = dir.filePath("app.log");
  LoggerOutput output{path};
  AppLogger logger{LoggerFilter{}, LoggerPrinter{}, &output};
};
}  // namespace

TEST(LoggerOutput, InitializeKeepsTheLast500Lines) {
  QTemporaryDir dir;
  struct Case { int lines; QByteArray first; int kept; };
  for (const Case& c : {Case{500, "line 1\n", 500}, Case{501, "line 2\n", 500}, Case{1200, "line 701\n", 500}}) {
    const QString path = dir.filePath(QString("log%1").arg(c.lines));
    writeLines(path, c.lines);
    const QByteArray before = readAll(path);
    LoggerOutput(path).initialize();
    const QByteArray after = readAll(path);
    EXPECT_TRUE(after.startsWith(c.first)) << c.lines;
    EXPECT_EQ(after.count('\n'), c.kept);
    EXPECT_TRUE(after.endsWith(QByteArray("line ") + QByteArray::number(c.lines) + "\n"));
    if (c.lines <= 500) {
      EXPECT_EQ(after, before);
    }
  }
}

TEST(LoggerOutput, CreatesAMissingFile) {
  QTemporaryDir dir;
  const QString fresh = dir.filePath("fresh.log");
  LoggerOutput(fresh).initialize();
  EXPECT_TRUE(QFile::exists(fresh));
  EXPECT_TRUE(readAll(fresh).isEmpty());
}

TEST(LoggerOutput, AFolderThatCannotBeWrittenLeavesTheLogWholeAndTheEntriesToTheConsole) {
  QTemporaryDir dir;
  const QString long_ = dir.filePath("long.log");
  writeLines(long_, 600);
  const QByteArray before = readAll(long_);
  // The folder becomes read-only only after the 600-line file exists, so initialize would trim
  // that file if it could; the test then expects it untouched.
  TestSupport::ReadOnlyFolder readOnly(dir.path());
  ASSERT_TRUE(readOnly.holds());
  for (const QString& path : {long_, dir.filePath("missing.log")}) {
    LoggerOutput output(path);
    EXPECT_NO_THROW(output.initialize()) << path.toStdString();
    // Output must still go through for both files: the existing one, and the one that could not be
    // created.
    output.output({QStringLiteral("[D] still logged on the console")});
  }
  EXPECT_EQ(readAll(long_), before);
  EXPECT_FALSE(QFile::exists(dir.filePath("missing.log")));
}

TEST(LoggerOutput, InvalidBytesAreReplacedAndTheReadableLinesKept) {
  QTemporaryDir dir;
  const QByteArray replacement = "\xEF\xBF\xBD";  // U+FFFD in UTF-8
  struct Case { const char* name; QByteArray bytes; QByteArray expected; };
  // The NUL case passes an explicit length of 18, since a literal's NULs would otherwise end the
  // array. Each NUL becomes one replacement, and the trailing lone lead byte becomes one
  // replacement plus a closing newline.
  const Case cases[] = {
      {"bad byte in a line", QByteArray("[D] first\n[D] bad \xff here\n[D] last\n"),
       "[D] first\n[D] bad " + replacement + " here\n[D] last\n"},
      {"NUL bytes", QByteArray("[D] one\n\0\0\n[D] two\n", 18),
       "[D] one\n" + replacement + replacement + "\n[D] two\n"},
      {"cut inside a character", QByteArray("[D] kept\n[D] caf\xc3"), "[D] kept\n[D] caf" + replacement + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = dir.filePath(QString::fromLatin1(c.name));
    {
      QFile f(path);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(c.bytes);
    }
    LoggerOutput output(path);
    output.initialize();
    EXPECT_EQ(readAll(path), c.expected);
    // Appending after initialize must add exactly one line after the repaired text, which shows
    // the repair left the file ending on a line break.
    output.output({QStringLiteral("[D] appended")});
    EXPECT_TRUE(readAll(path).endsWith(c.expected + "[D] appended\n"));
  }
}

TEST_F(AppLoggerTest, WritesLabelTimeAndMessageWithoutColoursAndOneLinePerStackFrame) {
  Json map = Json::object();
  map["type"] = "media_event_service:startListening";
  map["message"] = 3;
  logger.d(map);
  logger.d(QString("coloured \x1b[38;5;196mred\x1b[0m text"));
  logger.e("failed");

  const QStringList lines = QString::fromUtf8(readAll(path)).split('\n', Qt::SkipEmptyParts);
  ASSERT_GE(lines.size(), 4);
  // Each line must start with label D or E, then a date and a time with milliseconds and an
  // optional three more digits, then " - ".
  const QRegularExpression head(R"(^\[(D|E)\] \d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}(\d{3})? - )");
  for (const QString& l : lines) EXPECT_TRUE(head.match(l).hasMatch()) << l.toStdString();
  // A JSON map is written as compact JSON text on a single line.
  EXPECT_TRUE(lines[0].endsWith(R"( - {"type":"media_event_service:startListening","message":3})"));
  EXPECT_TRUE(lines[1].endsWith(" - coloured red text"));
  EXPECT_TRUE(lines[2].startsWith("[E] ") && lines[2].endsWith(" - failed"));
  // The stack lines share the entry's label and time.
  const QString time = lines[2].section(' ', 1, 1);
  // Field 1 of the error line is its time. Every later line is a stack frame and must begin with
  // the same label and time.
  for (int i = 3; i < lines.size(); ++i) EXPECT_EQ(lines[i].section(' ', 0, 1), "[E] " + time);
  EXPECT_FALSE(readAll(path).contains('\x1b'));
}

TEST_F(AppLoggerTest, ManyThreadsLoggingAtOnceLeaveWholeLines) {
  constexpr int threads = 8, entries = 100;
  const QString padding(200, QLatin1Char('x'));
  std::vector<std::thread> writers;
  for (int t = 0; t < threads; ++t)
    writers.emplace_back([&, t] {
      // Each entry carries its thread and index plus 200 padding characters, so a line interleaved
      // with another would fail the regex below.
      for (int i = 0; i < entries; ++i) logger.d(QStringLiteral("thread %1 entry %2 ").arg(t).arg(i) + padding);
    });
  for (std::thread& writer : writers) writer.join();

  const QStringList lines = QString::fromUtf8(readAll(path)).split('\n', Qt::SkipEmptyParts);
  const QRegularExpression whole(QStringLiteral(R"(^\[D\] \S+ - thread (\d+) entry (\d+) x{200}$)"));
  QSet<QString> seen;
  for (const QString& line : lines) {
    const QRegularExpressionMatch match = whole.match(line);
    ASSERT_TRUE(match.hasMatch()) << line.left(300).toStdString();
    seen.insert(match.captured(1) + u'/' + match.captured(2));
  }
  // 8 threads times 100 entries is 800 lines. The line count and the set of distinct thread/entry
  // pairs together show that none were lost, merged or duplicated.
  EXPECT_EQ(lines.size(), threads * entries);
  EXPECT_EQ(seen.size(), threads * entries);
}

TEST(LoggerPrinter, ColoursTheLabelOnTheConsoleOnly) {
  LoggerPrinter printer;
  const QDateTime t(QDate(2026, 1, 2), QTime(3, 4, 5, 6));
  EXPECT_EQ(printer.log(LogLevel::error, "x", {}, t).first(), "\x1b[38;5;196m[E]\x1b[0m 2026-01-02T03:04:05.006 - x");
  // The extra argument 7 is appended after the milliseconds as three digits, giving .006007; debug
  // lines get no colour.
  EXPECT_EQ(printer.log(LogLevel::debug, "x", {}, t, 7).first(), "[D] 2026-01-02T03:04:05.006007 - x");
  EXPECT_EQ(LoggerOutput::stripColors("\x1b[38;5;196m[E]\x1b[0m a"), "[E] a");
  // Only whole colour codes go; anything else that starts with ESC stays as it was.
  for (const auto& [in, out] : std::vector<std::pair<const char*, const char*>>{
           {"\x1b[1m\x1b[31mred\x1b[m", "red"}, {"no codes", "no codes"}, {"\x1b[31", "\x1b[31"},
           {"a\x1b[3x1mb", "a\x1b[3x1mb"}, {"\x1b", "\x1b"}, {"x\x1b]0;titlem", "x\x1b]0;titlem"}})
    EXPECT_EQ(LoggerOutput::stripColors(QString::fromLatin1(in)), QString::fromLatin1(out)) << in;
}

TEST(LoggerOutput, AHugeLogIsTrimmedFromItsEndWithoutReadingTheRest) {
  QTemporaryDir dir;
  const QString path = dir.filePath("huge.log");
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // Far more than the trim reads: a long start that is never looked at, then lines of 20 KiB,
  // whose last 500 do not fit in the part read.
  ASSERT_TRUE(f.resize(LoggerOutput::trimWindowBytes * 4));
  ASSERT_TRUE(f.seek(f.size()));
  const QByteArray filler(20 * 1024, 'x');
  // Each line is about 20 KiB, so 600 of them come to roughly 12 MiB and the last 500 alone are
  // more than the trim keeps.
  for (int i = 1; i <= 600; ++i) f.write("line " + QByteArray::number(i) + " " + filler + "\n");
  f.close();
  LoggerOutput output(path);
  output.initialize();
  output.close();
  const QByteArray kept = readAll(path);
  EXPECT_LE(kept.size(), LoggerOutput::trimWindowBytes);
  const QList<QByteArray> lines = kept.split('\n');
  ASSERT_GT(lines.size(), 300);
  EXPECT_TRUE(lines.first().startsWith("line ")) << "whole lines only";
  EXPECT_TRUE(lines.at(lines.size() - 2).startsWith("line 600 "));
  EXPECT_TRUE(lines.last().isEmpty());
}
