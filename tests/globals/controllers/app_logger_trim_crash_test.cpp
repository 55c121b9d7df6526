// The log's trim at start survives its process being killed at any moment: a child of this program
// trims a long log, as every start does, and is killed with SIGKILL at a random moment; after every
// kill the log is whole, either as it was or as the trim leaves it.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <csignal>
#include <random>
#include <thread>
#include <unistd.h>
#include "globals/controllers/app_logger.h"
#include "support/test_support.h"

namespace {
constexpr int kills = 20;
// Long lines, so that the kept part takes a while to write and the kills fall into it.
constexpr int lines = 600;
constexpr int lineLength = 2 * 1024;

QByteArray longLog() {
  QByteArray log;
  for (int i = 1; i <= lines; ++i) log += "[D] line " + QByteArray::number(i) + ' ' + QByteArray(lineLength, 'x') + '\n';
  return log;
}

// What the trim leaves: the last 500 lines.
QByteArray trimmed(const QByteArray& log) {
  const QList<QByteArray> all = log.split('\n');
  QByteArray kept;
  for (int i = lines - LoggerOutput::maxLines; i < lines; ++i) kept += all.at(i) + '\n';
  return kept;
}

// The child: says it is about to start, then trims the log as the static start does. Exits 0.
int trimOnce(const QString& path) {
  if (::write(STDOUT_FILENO, "go\n", 3) < 0) return 2;
  LoggerOutput(path).initialize();
  return 0;
}
}  // namespace

TEST(LoggerTrimCrashTest, AKilledTrimLeavesTheOldLogOrTheTrimmedOneWhole) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral(".kestrivane.log"));
  const QByteArray old = longLog();
  const QByteArray kept = trimmed(old);
  auto start = [&path](QProcess& trimmer) {
    trimmer.setProgram(QCoreApplication::applicationFilePath());
    trimmer.setArguments({QStringLiteral("--trim"), path});
    trimmer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    trimmer.start();
    return trimmer.waitForStarted(10000) && trimmer.waitForReadyRead(30000);
  };
  // One whole trim first, to know over how long a span the kills are to fall on this machine.
  ASSERT_TRUE(TestSupport::writeFile(path, old));
  QElapsedTimer span;
  {
    QProcess trimmer;
    ASSERT_TRUE(start(trimmer));
    span.start();
    ASSERT_TRUE(trimmer.waitForFinished(30000));
  }
  ASSERT_EQ(TestSupport::readFile(path), kept);
  std::random_device device;
  std::mt19937 random(device());
  std::uniform_int_distribution<qint64> microseconds(0, span.nsecsElapsed() / 1000);
  int cut = 0;
  for (int kill = 1; kill <= kills; ++kill) {
    SCOPED_TRACE("kill " + std::to_string(kill));
    ASSERT_TRUE(TestSupport::writeFile(path, old));
    QProcess trimmer;
    ASSERT_TRUE(start(trimmer)) << "the trimmer did not start";
    std::this_thread::sleep_for(std::chrono::microseconds(microseconds(random)));
    ::kill(pid_t(trimmer.processId()), SIGKILL);
    ASSERT_TRUE(trimmer.waitForFinished(10000));
    if (trimmer.exitStatus() == QProcess::CrashExit) ++cut;
    const QByteArray after = TestSupport::readFile(path);
    ASSERT_TRUE(after == old || after == kept) << after.size() << " bytes, neither the old log nor the trimmed one";
  }
  RecordProperty("trims cut short", cut);
  // What a killed trim left beside the log goes at the next start.
  LoggerOutput(path).initialize();
  EXPECT_EQ(TestSupport::readFile(path), kept);
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral(".kestrivane.log")});
}

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--trim") {
    QCoreApplication app(argc, argv);
    return trimOnce(QString::fromLocal8Bit(argv[2]));
  }
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
