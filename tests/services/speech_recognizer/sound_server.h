#pragma once
// A real PulseAudio server of the test's own, in a runtime folder of its own, that the test starts,
// stops and changes while the application runs (pactl load-module). The application's Qt finds it
// through XDG_RUNTIME_DIR, which must be set before anything looks at the audio devices.
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include "services/speech_recognizer/qt_audio_recorder.h"
#include "support/remote_pair.h"

namespace SpeechTest {

class SoundServer {
 public:
  static bool installed() {
    return !QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty() &&
           !QStandardPaths::findExecutable(QStringLiteral("pactl")).isEmpty();
  }
  // Points this process at the private runtime folder; false when a server answers there already.
  bool prepare() {
    qputenv("XDG_RUNTIME_DIR", _runtime.path().toUtf8());
    qunsetenv("PULSE_SERVER");
    qunsetenv("PULSE_RUNTIME_PATH");
    return !QtAudioRecorder::soundServerReachable();
  }
  // A server with no sink and no source; true once it answers.
  bool start() {
    _server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    _server.start(QStandardPaths::findExecutable(QStringLiteral("pulseaudio")),
                  {QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"), QStringLiteral("-n"),
                   QStringLiteral("--log-level=error"), QStringLiteral("--load=module-native-protocol-unix")});
    return _server.waitForStarted() && TestSupport::waitUntil([] { return QtAudioRecorder::soundServerReachable(); }, 15000) &&
           TestSupport::waitUntil([this] { return pactl({QStringLiteral("info")}); }, 15000);
  }
  // A microphone: a null sink and a source on its monitor.
  bool addMicrophone() {
    return pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"), QStringLiteral("sink_name=kestrivane")}) &&
           pactl({QStringLiteral("load-module"), QStringLiteral("module-remap-source"),
                  QStringLiteral("master=kestrivane.monitor"), QStringLiteral("source_name=kestrivane_mic")});
  }
  bool stop() {
    _server.terminate();
    return _server.waitForFinished(15000) && TestSupport::waitUntil([] { return !QtAudioRecorder::soundServerReachable(); }, 15000);
  }
  ~SoundServer() {
    if (_server.state() != QProcess::NotRunning) stop();
  }

 private:
  bool pactl(const QStringList& arguments) const {
    QProcess process;
    process.start(QStandardPaths::findExecutable(QStringLiteral("pactl")), arguments);
    return process.waitForFinished(15000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
  }
  QTemporaryDir _runtime;
  QProcess _server;
};

}  // namespace SpeechTest
