#include "services/speech_recognizer/qt_audio_recorder.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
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
  _tried = true;
  ModuleLibrary library(_modulePath);
  const auto create = reinterpret_cast<MicrophoneFactory>(library.resolve("kestrivaneCreateMicrophone"));
  if (!create) {
    _loadError = library.error();
    return nullptr;
  }
  _loaded.reset(create(nullptr));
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
  return recorder && recorder->hasInputDevice();
}

void QtAudioRecorder::start() {
  if (AudioRecorder* recorder = _recorder()) {
    recorder->start();
    return;
  }
  Q_EMIT failed(QStringLiteral("The microphone could not be loaded: ") + _loadError);
}

void QtAudioRecorder::stop() {
  if (_loaded) _loaded->stop();
}

AudioRecorder::State QtAudioRecorder::state() const { return _loaded ? _loaded->state() : State::stopped; }

bool QtAudioRecorder::soundServerReachable() {
#if defined(Q_OS_LINUX)
  // Qt's audio on Linux is a PulseAudio client (a PipeWire server answers as one): an address set
  // for the client, or the server's socket where clients look for it.
  if (!qEnvironmentVariableIsEmpty("PULSE_SERVER")) return true;
  QStringList sockets;
  if (!qEnvironmentVariableIsEmpty("PULSE_RUNTIME_PATH")) sockets << QDir(qEnvironmentVariable("PULSE_RUNTIME_PATH")).filePath(QStringLiteral("native"));
  if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) sockets << QDir(qEnvironmentVariable("XDG_RUNTIME_DIR")).filePath(QStringLiteral("pulse/native"));
  sockets << QStringLiteral("/run/pulse/native") << QStringLiteral("/var/run/pulse/native");
  return std::any_of(sockets.cbegin(), sockets.cend(), [](const QString& socket) { return QFileInfo::exists(socket); });
#else
  return true;
#endif
}
