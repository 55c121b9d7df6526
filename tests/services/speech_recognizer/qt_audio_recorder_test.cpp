// The real microphone class against a real sound server that the test starts itself (PulseAudio
// with a null sink and a source on its monitor) in a runtime folder of its own, after the
// application has already looked for a microphone once. Skipped where PulseAudio is not installed.
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include "services/speech_recognizer/qt_audio_recorder.h"
#include "support/remote_pair.h"

namespace {
// The recording lives in a module beside the library; one that is missing or not a library leaves a
// microphone without input whose start names the file and the loader's reason.
TEST(QtAudioRecorderTest, TheModuleLiesBesideTheLibraryAndOneThatCannotBeOpenedFailsWithTheReason) {
  EXPECT_TRUE(QFileInfo::exists(QtAudioRecorder::defaultModulePath())) << QtAudioRecorder::defaultModulePath().toStdString();
  QTemporaryDir dir;
  const QString missing = dir.filePath(QStringLiteral("libkestrivane-microphone.so"));
  const QString garbage = dir.filePath(QStringLiteral("garbage.so"));
  QFile file(garbage);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("not a library");
  file.close();
  for (const QString& path : {missing, garbage}) {
    QtAudioRecorder recorder(path);
    EXPECT_FALSE(recorder.hasInputDevice());
    QString reason;
    QObject::connect(&recorder, &AudioRecorder::failed, &recorder, [&reason](const QString& r) { reason = r; });
    recorder.start();
    EXPECT_TRUE(reason.startsWith(QStringLiteral("The microphone could not be loaded: "))) << reason.toStdString();
    EXPECT_TRUE(reason.contains(QFileInfo(path).fileName())) << reason.toStdString();
    EXPECT_EQ(recorder.state(), AudioRecorder::State::stopped);
    recorder.stop();
  }
}

TEST(QtAudioRecorderTest, AMicrophoneThatAppearsAfterTheFirstLookIsFoundAndRecords) {
  const QString pulseaudio = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
  if (pulseaudio.isEmpty()) GTEST_SKIP() << "pulseaudio is not installed";
  QTemporaryDir runtime, home;
  qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
  qputenv("HOME", home.path().toUtf8());
  qunsetenv("PULSE_SERVER");
  qunsetenv("PULSE_RUNTIME_PATH");

  if (QtAudioRecorder::soundServerReachable()) GTEST_SKIP() << "a sound server of this machine answers already";
  QtAudioRecorder recorder;
  ASSERT_FALSE(recorder.hasInputDevice());
  QProcess server;
  server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  server.start(pulseaudio, {QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"), QStringLiteral("-n"),
                            QStringLiteral("--load=module-null-sink sink_name=kestrivane"),
                            QStringLiteral("--load=module-remap-source master=kestrivane.monitor source_name=kestrivane_mic"),
                            QStringLiteral("--load=module-native-protocol-unix")});
  ASSERT_TRUE(server.waitForStarted());
  EXPECT_TRUE(TestSupport::waitUntil([&recorder] { return recorder.hasInputDevice(); }, 15000));
  recorder.start();
  EXPECT_TRUE(TestSupport::waitUntil([&recorder] { return recorder.state() == AudioRecorder::State::recording; }, 5000));
  recorder.stop();
  server.terminate();
  server.waitForFinished();
}
}  // namespace
