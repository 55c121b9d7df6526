/*
 * Stands in for the recorder found in a separately loaded module. It loads the module at the first
 * question, forwards the loaded recorder's signals as its own, and answers in its place when
 * loading fails. Its static functions find, on Linux, which PulseAudio-style server socket
 * answers.
 */
#include "services/speech_recognizer/qt_audio_recorder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>
#include "core/utils/module_library.h"

namespace {
using MicrophoneFactory = AudioRecorder* (*)(QObject*);
constexpr char moduleFileName[] = "libkestrivane-microphone.so";
}  // namespace

QtAudioRecorder::QtAudioRecorder(QObject* parent) : QtAudioRecorder(defaultModulePath(), parent) {}

QtAudioRecorder::QtAudioRecorder(QString modulePath, QObject* parent)
    : AudioRecorder(parent), _modulePath(std::move(modulePath)) {}

QtAudioRecorder::~QtAudioRecorder() = default;

QString QtAudioRecorder::defaultModulePath() { return ModuleLibrary::besideApp(QString::fromLatin1(moduleFileName)); }

AudioRecorder* QtAudioRecorder::_recorder() const {
  if (_tried) return _loaded.get();
  // Set before loading, so a module that fails is not tried again; the error is kept for start.
  _tried = true;
  ModuleLibrary library(_modulePath);
  const auto create = reinterpret_cast<MicrophoneFactory>(library.resolve("kestrivaneCreateMicrophone"));
  if (!create) {
    _loadError = library.error();
    return nullptr;
  }
  // Created without a Qt parent; ownership stays with _loaded.
  _loaded.reset(create(nullptr));
  // connect needs a non-const receiver; the forwarded signals become this recorder's own.
  auto* self = const_cast<QtAudioRecorder*>(this);
  connect(_loaded.get(), &AudioRecorder::stateChanged, self, &AudioRecorder::stateChanged);
  connect(_loaded.get(), &AudioRecorder::chunk, self, &AudioRecorder::chunk);
  connect(_loaded.get(), &AudioRecorder::failed, self, &AudioRecorder::failed);
  return _loaded.get();
}

bool QtAudioRecorder::supportsPcm16() const {
  AudioRecorder* recorder = _recorder();
  return !recorder || recorder->supportsPcm16();  // without a microphone the device check speaks
}

bool QtAudioRecorder::hasInputDevice() const {
  AudioRecorder* recorder = _recorder();
  // Without a module there is no device, so Microphone::check reports noInputDevice.
  return recorder && recorder->hasInputDevice();
}

bool QtAudioRecorder::soundServerLost() {
  AudioRecorder* recorder = _recorder();
  return recorder && recorder->soundServerLost();
}

void QtAudioRecorder::start() {
  if (AudioRecorder* recorder = _recorder()) {
    recorder->start();
    return;
  }
  // Emitted inside start; Microphone::start has already set _starting, so it keeps this as its
  // reason.
  Q_EMIT failed(QStringLiteral("The microphone could not be loaded: ") + _loadError);
}

void QtAudioRecorder::stop() {
  // stop and state never load the module.
  if (_loaded) _loaded->stop();
}

AudioRecorder::State QtAudioRecorder::state() const { return _loaded ? _loaded->state() : State::stopped; }

namespace {
#if defined(Q_OS_LINUX)
// Where Qt's PulseAudio client looks for the server (a PipeWire server answers as one).
QStringList serverSockets() {
  QStringList sockets;
  // The environment's locations come first, then the system-wide ones.
  if (!qEnvironmentVariableIsEmpty("PULSE_RUNTIME_PATH")) sockets << QDir(qEnvironmentVariable("PULSE_RUNTIME_PATH")).filePath(QStringLiteral("native"));
  if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) sockets << QDir(qEnvironmentVariable("XDG_RUNTIME_DIR")).filePath(QStringLiteral("pulse/native"));
  sockets << QStringLiteral("/run/pulse/native") << QStringLiteral("/var/run/pulse/native");
  return sockets;
}
#endif
}  // namespace

bool QtAudioRecorder::soundServerReachable() { return !soundServerIdentity().isEmpty(); }

QString QtAudioRecorder::soundServerIdentity() {
#if defined(Q_OS_LINUX)
  // An address set for the client names a server elsewhere, whose restarts cannot be seen from here.
  if (!qEnvironmentVariableIsEmpty("PULSE_SERVER")) return qEnvironmentVariable("PULSE_SERVER");
  for (const QString& socket : serverSockets()) {
    struct stat info {};
    // Only a real socket counts. A restarted server makes a new socket file with a new inode, so
    // its identity differs from the one before.
    if (::stat(QFile::encodeName(socket).constData(), &info) == 0 && S_ISSOCK(info.st_mode))
      return QStringLiteral("%1:%2:%3").arg(socket).arg(quint64(info.st_dev)).arg(quint64(info.st_ino));
  }
  return {};
#else
  // Elsewhere the identity never changes, so a server is always reachable and never seen to
  // change.
  return QStringLiteral("system");
#endif
}
