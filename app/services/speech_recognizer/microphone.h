#pragma once
// The speech service's microphone: starts and stops the recorder, each waiting for the recorder's
// own state signal within a time limit, and tells whether it records (the service's active state),
// its level every half second, its chunks, and an end nobody asked for. A stop always wins: it ends
// a start still under way, and a recorder that comes up after it is stopped again.
#include <QByteArray>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include "app_export.h"
#include "globals/models/voice_language.h"

class AudioRecorder;

class APP_EXPORT Microphone : public QObject {
  Q_OBJECT
 public:
  static constexpr int levelIntervalMs = 500;
  explicit Microphone(QObject* parent = nullptr);
  ~Microphone() override;

  void setRecorder(std::unique_ptr<AudioRecorder> recorder);
  AudioRecorder* recorder() const { return _recorder.get(); }
  SpeechRecognizerActiveState state() const { return _state; }
  bool isStarting() const { return _starting; }
  // None when a recording can start, else the English reason (permission, format, a sound server
  // that went away, device).
  std::optional<QString> check();

  // Records, or throws the recorder's reason; a stop that comes first makes it throw as well.
  QCoro::Task<> start(std::chrono::milliseconds limit);
  // Ends recording, or a start under way; completes once the recorder has stopped.
  QCoro::Task<> stop(std::chrono::milliseconds limit);

 Q_SIGNALS:
  void activeStateChanged(SpeechRecognizerActiveState state);
  void amplitudeChanged(double dbfs);
  void chunk(const QByteArray& pcm);
  // The recorder stopped or failed by itself while recording.
  void endedByItself(const QString& reason);
  // Wakes the waits of start and stop.
  void changed();

 private:
  void _onRecorderState();
  void _onFailed(const QString& reason);
  // Waits until done() holds, the time limit ends or the microphone goes; true when done() holds.
  QCoro::Task<bool> _waitUntil(std::function<bool()> done, std::chrono::milliseconds limit);

  std::unique_ptr<AudioRecorder> _recorder;
  SpeechRecognizerActiveState _state = SpeechRecognizerActiveState::inactive;
  bool _wanted = false;    // a start was asked for and no stop since
  bool _starting = false;
  quint64 _attempt = 0;    // each start and each stop counts, so a start learns it was overtaken
  QString _startFailure;
  QTimer _levelTimer;
  int _levelPeak = 0;
  std::shared_ptr<char> _alive = std::make_shared<char>();
};
