#pragma once
// The microphone through Qt Multimedia's QAudioSource, in a module of its own that the application
// opens the first time it needs the microphone (see QtAudioRecorder): Qt Multimedia and the sound
// libraries behind it are never loaded before the first window.
// Qt connects to the system's sound server the first time anything looks at the audio devices, and
// never again when that fails: so nothing looks before a server can be reached. Qt 6.4 does not
// always announce a device that appears, so the list is read afresh at each question. Nor does it
// reconnect to a server that went away and came back: its device list then stays as it was and
// every start fails, which the recorder finds out and reports as the server's loss. Should Qt get
// through to the new server, the next start records again.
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
  bool soundServerLost() override;
  void start() override;
  void stop() override;
  State state() const override { return _state; }

 private:
  // Qt's device list, once a server can be reached; null before.
  QMediaDevices* _devices() const;
  // Whether Qt can open a stream on the server that answers now.
  bool _probe() const;
  void _setState(State state);
  void _onSourceState();
  void _reportFailure(int error, quint64 start, int waited);
  mutable std::unique_ptr<QMediaDevices> _mediaDevices;
  // The server Qt last talked to (QtAudioRecorder::soundServerIdentity), and whether it has gone.
  mutable QString _server;
  mutable bool _lost = false;
  std::unique_ptr<QAudioSource> _source;
  QPointer<QIODevice> _device;
  State _state = State::stopped;
  bool _stopping = false;
  quint64 _starts = 0;  // a failure reported late belongs to the start it followed
};

// What the application resolves in the module.
extern "C" Q_DECL_EXPORT AudioRecorder* kestrivaneCreateMicrophone(QObject* parent);
