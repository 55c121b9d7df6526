/*
 * Checks the Qt message handler set up by installQtMessageHandler: critical messages reach the log
 * file marked as unhandled errors, while warnings and notes go only to the console. Each test
 * starts from a reset global controller writing to a fresh log file in a temporary directory, and
 * afterwards restores Qt's default handler.
 */
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include "app_main.h"
#include "globals/controllers/app_logger.h"
#include "globals/controllers/global_controller.h"

namespace {
class QtMessagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Reset first so that no logger or output from an earlier test is still in place when the new
    // ones are set.
    GlobalController::resetStaticForTesting();
    auto output = std::make_unique<LoggerOutput>(dir.filePath(QStringLiteral("app.log")));
    output->initialize();
    GlobalController::setLoggerOutput(std::move(output));
    GlobalController::setAppLogger(std::make_unique<AppLogger>(LoggerFilter{}, LoggerPrinter{}, GlobalController::loggerOutput()));
    installQtMessageHandler();
  }
  void TearDown() override {
    // Null puts back Qt's default handler, so later tests do not write through a logger whose
    // directory is about to be removed.
    qInstallMessageHandler(nullptr);
    GlobalController::resetStaticForTesting();
  }
  QByteArray log() const {
    QFile f(dir.filePath(QStringLiteral("app.log")));
    // A missing or unreadable file reads as empty, so the checks below fail instead of throwing.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  QTemporaryDir dir;
};
}  // namespace

TEST_F(QtMessagesTest, CriticalMessagesBecomeUnhandledErrorsAndOthersStayOnTheConsole) {
  testing::internal::CaptureStderr();
  qCritical("QPainter::begin: Paint device returned engine == 0");
  qWarning("only a warning");
  qDebug("only a note");
  const std::string console = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(log().contains("[E]"));
  EXPECT_TRUE(log().contains("UNHANDLED-ERROR: QPainter::begin: Paint device returned engine == 0"));
  EXPECT_FALSE(log().contains("only a warning"));
  EXPECT_FALSE(log().contains("only a note"));
  // The console keeps every message, the critical one once.
  EXPECT_EQ(console.find("Paint device returned"), console.rfind("Paint device returned"));
  EXPECT_NE(console.find("Paint device returned"), std::string::npos);
  EXPECT_NE(console.find("only a warning"), std::string::npos);
}

TEST_F(QtMessagesTest, InstallingTwiceKeepsOneHandlerInTheChain) {
  // The fixture has already installed it once; a second install must not make a critical message
  // reach the log twice.
  installQtMessageHandler();
  testing::internal::CaptureStderr();
  qCritical("once");
  qWarning("still printed");
  const std::string console = testing::internal::GetCapturedStderr();
  EXPECT_EQ(log().count("UNHANDLED-ERROR: once"), 1);
  EXPECT_NE(console.find("still printed"), std::string::npos);
}
