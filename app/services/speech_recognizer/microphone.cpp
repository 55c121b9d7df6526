/*
 * Runs the speech service's microphone on top of an AudioRecorder. start and stop call the
 * recorder, then wait in _waitUntil for a condition that the recorder's signals make true. Those
 * signals reach _onRecorderState and _onFailed, and both emit changed to wake the wait. _attempt
 * rises with every start, stop and setRecorder, so a start whose wait ends can tell it was
 * overtaken. The _alive pointer lets a coroutine resumed after the destructor see that the
 * microphone is gone.
 */
#include "services/speech_recognizer/microphone.h"

#include <QPointer>
#include <algorithm>
#include <cmath>
#include <qcoro/qcorosignal.h>
#include <stdexcept>
#include "core/json_util.h"
#include "services/speech_recognizer/audio_recorder.h"
#include "services/speech_recognizer/wake_up.h"

namespace {
[[noreturn]] void fail(const QString& message) { throw std::runtime_error(toStd(message)); }

int peakOf(const QByteArray& pcm) {
  int peak = 0;
  const auto* samples = reinterpret_cast<const qint16*>(pcm.constData());
  // The sample is widened to int before abs, so -32768 gives 32768; an odd trailing byte is
  // ignored.
  for (qsizetype i = 0; i < pcm.size() / 2; ++i) peak = std::max(peak, std::abs(int(samples[i])));
  return peak;
}
}  // namespace

Microphone::Microphone(QObject* parent) : QObject(parent) {
  _levelTimer.setInterval(levelIntervalMs);
  connect(&_levelTimer, &QTimer::timeout, this, [this] {
    // dBFS of the loudest sample since the last tick: a peak of 16384 gives 20·log10(0.5) ≈ -6.0,
    // and silence reports -160.
    const double level = _levelPeak > 0 ? 20.0 * std::log10(_levelPeak / 32768.0) : -160.0;
    _levelPeak = 0;
    Q_EMIT amplitudeChanged(level);
  });
}

Microphone::~Microphone() {
  // Reset before changed is emitted, so every wait it wakes finds the microphone gone.
  _alive.reset();
  // The recorder member outlives this body, so its last signals must not reach handlers here.
  if (_recorder) _recorder->disconnect(this);
  Q_EMIT changed();  // a wait under way ends; it finds this gone
}

void Microphone::setRecorder(std::unique_ptr<AudioRecorder> recorder) {
  if (_recorder) _recorder->disconnect(this);
  _recorder = std::move(recorder);
  // A start still waiting on the previous recorder sees the new attempt and throws.
  _wanted = false;
  ++_attempt;
  if (_recorder) {
    connect(_recorder.get(), &AudioRecorder::stateChanged, this, [this] { _onRecorderState(); });
    connect(_recorder.get(), &AudioRecorder::failed, this, &Microphone::_onFailed);
    connect(_recorder.get(), &AudioRecorder::chunk, this, [this](const QByteArray& pcm) {
      // Chunks from a recorder that is up but being stopped again are dropped.
      if (_state != SpeechRecognizerActiveState::active) return;
      _levelPeak = std::max(_levelPeak, peakOf(pcm));
      Q_EMIT chunk(pcm);
    });
  }
  // Brings the state in line with the new recorder; no recorder means inactive.
  _onRecorderState();
}

std::optional<QString> Microphone::check() {
  if (!_recorder) return QString::fromLatin1(MicrophoneReasons::noInputDevice);
  if (!_recorder->hasPermission()) return QString::fromLatin1(MicrophoneReasons::noPermission);
  if (!_recorder->supportsPcm16()) return QString::fromLatin1(MicrophoneReasons::noPcm16);
  // A device list kept from a server that went away would pass the next check.
  if (_recorder->soundServerLost()) return QString::fromLatin1(MicrophoneReasons::soundServerGone);
  if (!_recorder->hasInputDevice()) return QString::fromLatin1(MicrophoneReasons::noInputDevice);
  return std::nullopt;
}

void Microphone::_onRecorderState() {
  const bool recording = _recorder && _recorder->state() == AudioRecorder::State::recording;
  // A recorder that comes up after it was told to stop goes off again.
  if (recording && !_wanted) {
    _recorder->stop();
    return;
  }
  // Repeated recording signals do not restart the level interval.
  if (recording && !_levelTimer.isActive()) _levelTimer.start();
  if (!recording) _levelTimer.stop();
  const auto state = recording ? SpeechRecognizerActiveState::active : SpeechRecognizerActiveState::inactive;
  if (state != _state) {
    _state = state;
    Q_EMIT activeStateChanged(state);
  }
  // Emitted even without a state change, so every wait checks its condition again.
  Q_EMIT changed();
}

void Microphone::_onFailed(const QString& reason) {
  // During a start, the reason is kept for start to throw, not reported as an unasked end.
  if (_starting) {
    _startFailure = reason;
    Q_EMIT changed();
    return;
  }
  if (!_wanted) return;
  // Cleared so one end is reported only once.
  _wanted = false;
  Q_EMIT endedByItself(reason);
}

QCoro::Task<> Microphone::start(std::chrono::milliseconds limit) {
  if (!_recorder) fail(QString::fromLatin1(MicrophoneReasons::noInputDevice));
  const quint64 attempt = ++_attempt;
  // Taken before the await: after it, this may already be destroyed.
  std::weak_ptr<char> alive = _alive;
  _wanted = true;
  _starting = true;
  _startFailure.clear();
  // Runs after _starting is set, so a failure signalled from within start is kept as the start's
  // reason.
  _recorder->start();
  std::function<bool()> settled = [this, attempt] {
    return attempt != _attempt || !_startFailure.isEmpty() || _state == SpeechRecognizerActiveState::active;
  };
  co_await _waitUntil(std::move(settled), limit);
  if (alive.expired()) fail(QStringLiteral("The speech recognizer has closed"));
  if (attempt != _attempt) fail(QStringLiteral("The recognition was stopped while the microphone started"));
  _starting = false;
  if (_state == SpeechRecognizerActiveState::active) co_return;
  _wanted = false;
  // A recorder that comes up late is then stopped by _onRecorderState, since nothing wants it.
  _recorder->stop();
  fail(_startFailure.isEmpty() ? QStringLiteral("The microphone did not start in time") : _startFailure);
}

QCoro::Task<> Microphone::stop(std::chrono::milliseconds limit) {
  ++_attempt;
  _wanted = false;
  const bool wasStarting = _starting;
  _starting = false;
  if (!_recorder) co_return;
  // A recorder still starting may report stopped, so it is told to stop anyway.
  if (wasStarting || _recorder->state() != AudioRecorder::State::stopped) _recorder->stop();
  Q_EMIT changed();  // a start under way learns that it was overtaken
  std::weak_ptr<char> alive = _alive;
  std::function<bool()> stopped = [this] { return !_recorder || _recorder->state() == AudioRecorder::State::stopped; };
  co_await _waitUntil(std::move(stopped), limit);
  // Unlike start, a stop ends quietly when the microphone is destroyed.
  if (alive.expired()) co_return;
  if (_recorder && _recorder->state() != AudioRecorder::State::stopped)
    fail(QStringLiteral("The microphone did not stop in time"));
}

QCoro::Task<bool> Microphone::_waitUntil(std::function<bool()> done, std::chrono::milliseconds limit) {
  std::weak_ptr<char> alive = _alive;
  QTimer timeLimit;
  timeLimit.setSingleShot(true);
  timeLimit.start(limit);
  // alive is tested first, because done may read members of this.
  while (!alive.expired() && !done() && timeLimit.isActive()) {
    // A fresh WakeUp each round, so its connections end with it.
    WakeUp wake;
    connect(this, &Microphone::changed, &wake, &WakeUp::woken);
    connect(&timeLimit, &QTimer::timeout, &wake, &WakeUp::woken);
    co_await qCoro(&wake, &WakeUp::woken);
  }
  co_return !alive.expired() && done();
}
