// A quit signal ends the run through the event loop: a setting changed just before it is on disk.
#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>
#include "core/key_value_store.h"
#include "quit_signals.h"
#include "support/test_support.h"

namespace {
// When this variable is set, main runs runChild with its value as the store folder instead of the
// tests, so the test binary starts a second copy of itself as the program that gets the signal.
const char childVariable[] = "KESTRIVANE_QUIT_SIGNALS_CHILD";

// The program under the signal: a store in the given folder, one change, then the event loop.
int runChild(const QString& folder) {
  int received = 0;
  // The handler keeps the signal number for the closing line and ends the event loop with status
  // 0, so exec below returns and the child exits normally.
  const QuitSignals quitSignals([&received](int signal) {
    received = signal;
    QCoreApplication::exit(0);
  });
  KeyValueStore store(folder, QStringLiteral(".kestrivane.db"));
  store.load();
  // This write is still inside the store's delay when the signal arrives, so only the quit path
  // can have put it on disk; "changed" is printed and flushed after it so the parent never signals
  // before the change is made.
  store.write(QStringLiteral("appSettings"), std::string("changed"));
  std::printf("changed\n");
  std::fflush(stdout);
  // Returns the status given to exit, 0 when the quit handler ran.
  const int status = QCoreApplication::exec();
  std::printf("quit on %s\n", QuitSignals::name(received).toUtf8().constData());
  return status;
}

class QuitSignalsTest : public ::testing::TestWithParam<int> {};
}  // namespace

TEST_P(QuitSignalsTest, ASettingChangedJustBeforeTheSignalIsWritten) {
  QTemporaryDir dir;
  QProcess child;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QString::fromLatin1(childVariable), dir.path());
  child.setProcessEnvironment(environment);
  // Relaunches this same executable, which sees childVariable and takes the runChild branch.
  child.start(QCoreApplication::applicationFilePath(), {});
  ASSERT_TRUE(child.waitForStarted(10000));
  while (!child.canReadLine()) ASSERT_TRUE(child.waitForReadyRead(10000)) << child.readAllStandardError().toStdString();
  // Waiting for this line first means the kill below lands after the write but before the delayed
  // save.
  ASSERT_EQ(child.readLine(), QByteArray("changed\n"));
  // Well inside the store's write delay.
  QThread::msleep(50);
  ::kill(child.processId(), GetParam());
  ASSERT_TRUE(child.waitForFinished(10000));
  EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(child.exitCode(), 0);
  EXPECT_EQ(child.readAll(), "quit on " + QuitSignals::name(GetParam()).toUtf8() + "\n");
  // The store saves under its name plus ".gs", and the file must hold exactly the one key written
  // before the signal.
  EXPECT_EQ(TestSupport::readFile(QDir(dir.path()).filePath(".kestrivane.db.gs")), QByteArray(R"({"appSettings":"changed"})"));
}

// Runs the test once for each of the three signals.
INSTANTIATE_TEST_SUITE_P(LogoutShutdownAndTerminal, QuitSignalsTest, ::testing::Values(SIGTERM, SIGINT, SIGHUP));

int main(int argc, char** argv) {
  // Set before the application is built, and inherited by the child, so neither copy needs a
  // display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // Checked before InitGoogleTest, so the child never runs the tests itself.
  if (qEnvironmentVariableIsSet(childVariable)) return runChild(qEnvironmentVariable(childVariable));
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
