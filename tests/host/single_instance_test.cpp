// One copy per home and edition: a later start reaches the first and asks for its window.
#include <QCoreApplication>
#include <QDir>
#include <QSysInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>
#include "single_instance.h"
#include "support/test_support.h"

TEST(SingleInstance, ALaterStartOnTheSameHomeBringsTheFirstForward) {
  QTemporaryDir runtime;
  const QString key = SingleInstance::keyFor(QStringLiteral("kestrivane"), QStringLiteral("/home/ann"));
  SingleInstance first(key, runtime.path());
  ASSERT_TRUE(first.claim());
  QSignalSpy shown(&first, &SingleInstance::showRequested);

  SingleInstance second(key, runtime.path());
  EXPECT_FALSE(second.claim());
  // The later copy waits for the answer while the first one's event loop serves it.
  bool answered = false;
  QThread* asker = QThread::create([&] { answered = SingleInstance(key, runtime.path()).askRunningCopyToShow(); });
  asker->start();
  EXPECT_TRUE(shown.wait(5000));
  EXPECT_TRUE(QTest::qWaitFor([&] { return asker->isFinished(); }, 5000));
  EXPECT_TRUE(answered);
  delete asker;

  // Another home, or another edition, is a copy of its own.
  EXPECT_TRUE(SingleInstance(SingleInstance::keyFor(QStringLiteral("kestrivane"), QStringLiteral("/home/bob")), runtime.path()).claim());
  EXPECT_TRUE(SingleInstance(SingleInstance::keyFor(QStringLiteral("kestrivane-voice"), QStringLiteral("/home/ann")), runtime.path()).claim());
}

TEST(SingleInstance, ALockLeftByACopyThatDiedIsTakenOver) {
  QTemporaryDir runtime;
  const QString key = SingleInstance::keyFor(QStringLiteral("kestrivane"), QStringLiteral("/home/ann"));
  QProcess gone;
  gone.start(QStringLiteral("true"), {});
  // Read while the process is known to run: once it is seen finished its id reads 0.
  ASSERT_TRUE(gone.waitForStarted(5000));
  const qint64 pid = gone.processId();
  ASSERT_TRUE(gone.waitForFinished(5000));
  const QByteArray lock = QByteArray::number(pid) + "\nkestrivane\n" + QSysInfo::machineHostName().toUtf8() + "\n";
  ASSERT_TRUE(TestSupport::writeFile(QDir(runtime.path()).filePath(key + ".lock"), lock));
  ASSERT_TRUE(TestSupport::writeFile(QDir(runtime.path()).filePath(key + ".socket"), "left behind"));
  SingleInstance next(key, runtime.path());
  EXPECT_TRUE(next.claim());
  QSignalSpy shown(&next, &SingleInstance::showRequested);
  QThread* asker = QThread::create([&] { SingleInstance(key, runtime.path()).askRunningCopyToShow(); });
  asker->start();
  EXPECT_TRUE(shown.wait(5000));
  asker->wait();
  delete asker;
}
