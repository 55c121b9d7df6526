#pragma once
// The microphone through Qt Multimedia's QAudioSource, in a module of its own that the application
// opens the first time it needs the microphone (see QtAudioRecorder): Qt Multimedia and the sound
// libraries behind it are never loaded before the first window.
// Qt connects to the system's sound server the first time anything looks at the audio devices, and
// never again when that fails: so nothing looks before a server can be reached, and from then on the
// device list follows Qt's changes.
#include <QPointer>
#include <memory>
#include "services/speech_recognizer/audio_recorder.h"

class QAudioSource;
class QIODevice;
class QMediaDevices;

class QtAudioSourceRecorder : public AudioRecorder {
 public:
  explicit QtAudioSourceRecorder(QObject* parent = nullptr);
  ~QtAudioSourceRecorder() override;

  bool hasPermission() override { return true; }  // desktop systems do not gate the microphone here
  bool supportsPcm16() const override;
  bool hasInputDevice() const override;
  void start() override;
  void stop() override;
  State state() const override { return _state; }

 private:
  // Qt's device list, once a server can be reached; null before.
  QMediaDevices* _devices() const;
  void _setState(State state);
  void _onSourceState();
  mutable std::unique_ptr<QMediaDevices> _mediaDevices;
  mutable bool _hasInput = false;
  std::unique_ptr<QAudioSource> _source;
  QPointer<QIODevice> _device;
  State _state = State::stopped;
  bool _stopping = false;
};

// What the application resolves in the module.
extern "C" Q_DECL_EXPORT AudioRecorder* kestrivaneCreateMicrophone(QObject* parent);
