#pragma once
// The microphone through Qt Multimedia's QAudioSource.
#include <QPointer>
#include <memory>
#include "services/speech_recognizer/audio_recorder.h"

class QAudioSource;
class QIODevice;

class APP_EXPORT QtAudioRecorder : public AudioRecorder {
  Q_OBJECT
 public:
  explicit QtAudioRecorder(QObject* parent = nullptr);
  ~QtAudioRecorder() override;

  bool hasPermission() override { return true; }  // desktop systems do not gate the microphone here
  bool supportsPcm16() const override;
  bool hasInputDevice() const override;
  void start() override;
  void stop() override;
  State state() const override { return _state; }

 private:
  void _setState(State state);
  void _onSourceState();
  std::unique_ptr<QAudioSource> _source;
  QPointer<QIODevice> _device;
  State _state = State::stopped;
  bool _stopping = false;
};
