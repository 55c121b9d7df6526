#include "qt_audio_source_recorder.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSource>
#include <QMediaDevices>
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
    _mediaDevices = std::make_unique<QMediaDevices>();
    _hasInput = !QMediaDevices::audioInputs().isEmpty();
    // A microphone plugged in or removed later, or a server that restarts, changes the list.
    connect(_mediaDevices.get(), &QMediaDevices::audioInputsChanged, this,
            [this] { _hasInput = !QMediaDevices::audioInputs().isEmpty(); });
  }
  return _mediaDevices.get();
}

bool QtAudioSourceRecorder::hasInputDevice() const { return _devices() && _hasInput; }

bool QtAudioSourceRecorder::supportsPcm16() const {
  // Without a device there is nothing to ask; the device check reports that case.
  if (!_devices()) return true;
  const QAudioDevice device = QMediaDevices::defaultAudioInput();
  if (device.isNull()) return true;
  return device.supportedSampleFormats().contains(QAudioFormat::Int16);
}

void QtAudioSourceRecorder::start() {
  if (_state != State::stopped) return;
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
    Q_EMIT failed(QStringLiteral("The microphone could not be opened"));
    _source.reset();
    return;
  }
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
      if (byItself)
        Q_EMIT failed(error == QAudio::NoError ? QStringLiteral("The microphone stopped")
                                               : QStringLiteral("The microphone failed (error %1)").arg(int(error)));
      break;
    }
  }
}

void QtAudioSourceRecorder::_setState(State state) {
  if (_state == state) return;
  _state = state;
  Q_EMIT stateChanged(state);
}

AudioRecorder* kestrivaneCreateMicrophone(QObject* parent) { return new QtAudioSourceRecorder(parent); }
