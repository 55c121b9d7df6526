#include "qt_audio_source_recorder.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSource>
#include <QMediaDevices>
#include <QTimer>
#include "services/speech_recognizer/qt_audio_recorder.h"

namespace {
QAudioFormat speechFormat() {
  QAudioFormat format;
  format.setSampleRate(16000);
  format.setChannelCount(1);
  format.setSampleFormat(QAudioFormat::Int16);
  return format;
}
}  // namespace

QtAudioSourceRecorder::QtAudioSourceRecorder(QObject* parent) : AudioRecorder(parent) {}

QtAudioSourceRecorder::~QtAudioSourceRecorder() {
  if (_source) {
    _source->disconnect(this);
    _source->stop();
  }
}

QMediaDevices* QtAudioSourceRecorder::_devices() const {
  if (!_mediaDevices && QtAudioRecorder::soundServerReachable()) {
    _server = QtAudioRecorder::soundServerIdentity();
    _mediaDevices = std::make_unique<QMediaDevices>();
    // A change Qt announces comes from the server it is connected to.
    connect(_mediaDevices.get(), &QMediaDevices::audioInputsChanged, this, [this] {
      _server = QtAudioRecorder::soundServerIdentity();
      _lost = false;
    });
  }
  return _mediaDevices.get();
}

bool QtAudioSourceRecorder::hasInputDevice() const { return _devices() && !QMediaDevices::audioInputs().isEmpty(); }

bool QtAudioSourceRecorder::_probe() const {
  const QAudioDevice device = QMediaDevices::defaultAudioInput();
  if (device.isNull()) return true;  // nothing to open: the device check speaks
  QAudioSource probe(device, speechFormat());
  const bool opened = probe.start() != nullptr;
  probe.stop();
  return opened;
}

bool QtAudioSourceRecorder::soundServerLost() {
  if (!_mediaDevices) return false;  // never connected: the device check speaks
  if (_state != State::stopped) return false;  // it records: the server is there
  const QString now = QtAudioRecorder::soundServerIdentity();
  if (now.isEmpty()) return _lost = true;
  if (!_lost && now == _server) return false;
  // Another server answers now, or the last one failed us: Qt may or may not have followed.
  _lost = !_probe();
  if (!_lost) _server = now;
  return _lost;
}

bool QtAudioSourceRecorder::supportsPcm16() const {
  // Without a device there is nothing to ask; the device check reports that case.
  if (!_devices()) return true;
  const QAudioDevice device = QMediaDevices::defaultAudioInput();
  if (device.isNull()) return true;
  return device.supportedSampleFormats().contains(QAudioFormat::Int16);
}

void QtAudioSourceRecorder::start() {
  if (_state != State::stopped) return;
  ++_starts;
  const QAudioDevice device = _devices() ? QMediaDevices::defaultAudioInput() : QAudioDevice();
  if (device.isNull()) {
    Q_EMIT failed(QString::fromLatin1(MicrophoneReasons::noInputDevice));
    return;
  }
  _source = std::make_unique<QAudioSource>(device, speechFormat());
  // About a tenth of a second per chunk: short enough to follow the reader closely.
  _source->setBufferSize(16000 * 2 / 10 * 2);
  connect(_source.get(), &QAudioSource::stateChanged, this, [this] { _onSourceState(); });
  _stopping = false;
  _device = _source->start();
  if (!_device) {
    // Qt's connection to the server is dead once the server went: a start fails at once.
    const QAudio::Error error = _source ? _source->error() : QAudio::FatalError;
    const bool lost = error == QAudio::FatalError || QtAudioRecorder::soundServerIdentity() != _server;
    _lost = _lost || lost;
    Q_EMIT failed(lost ? QString::fromLatin1(MicrophoneReasons::soundServerGone)
                       : QStringLiteral("The microphone could not be opened"));
    _source.reset();
    return;
  }
  _lost = false;
  _server = QtAudioRecorder::soundServerIdentity();
  connect(_device, &QIODevice::readyRead, this, [this] {
    if (!_device) return;
    const QByteArray bytes = _device->readAll();
    if (!bytes.isEmpty()) Q_EMIT chunk(bytes);
  });
  _onSourceState();
}

void QtAudioSourceRecorder::stop() {
  if (!_source) return;
  _stopping = true;
  _source->stop();
}

void QtAudioSourceRecorder::_onSourceState() {
  if (!_source) return;
  switch (_source->state()) {
    case QAudio::ActiveState:
    case QAudio::IdleState: _setState(State::recording); break;
    case QAudio::SuspendedState: _setState(State::paused); break;
    case QAudio::StoppedState: {
      const QAudio::Error error = _source->error();
      const bool byItself = !_stopping;
      // The source goes only once its signal has returned.
      _source.release()->deleteLater();
      _setState(State::stopped);
      if (!byItself) break;
      if (error == QAudio::NoError) Q_EMIT failed(QStringLiteral("The microphone stopped"));
      else _reportFailure(int(error), _starts, 0);
      break;
    }
  }
}

// A server that goes drops its streams a moment before its socket: the reason waits a little for
// the socket to go, unless another start came first.
void QtAudioSourceRecorder::_reportFailure(int error, quint64 start, int waited) {
  if (start != _starts) return;
  if (QtAudioRecorder::soundServerIdentity() != _server) {
    _lost = true;
    Q_EMIT failed(QString::fromLatin1(MicrophoneReasons::soundServerGone));
    return;
  }
  if (waited >= 10) {
    Q_EMIT failed(QStringLiteral("The microphone failed (error %1)").arg(error));
    return;
  }
  QTimer::singleShot(100, this, [this, error, start, waited] { _reportFailure(error, start, waited + 1); });
}

void QtAudioSourceRecorder::_setState(State state) {
  if (_state == state) return;
  _state = state;
  Q_EMIT stateChanged(state);
}

AudioRecorder* kestrivaneCreateMicrophone(QObject* parent) { return new QtAudioSourceRecorder(parent); }
