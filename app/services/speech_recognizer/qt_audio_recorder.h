#pragma once
// The microphone the application uses. The recording itself is Qt Multimedia's, in a module of its
// own beside this library ("libkestrivane-microphone.so"), opened the first time anything asks the
// microphone a question: Qt Multimedia and the sound libraries behind it stay out of the start-up.
// A module that cannot be opened leaves a microphone with no input device, whose start fails with
// the loader's reason.
#include <QString>
#include <QStringList>
#include <memory>
#include "services/speech_recognizer/audio_recorder.h"

class APP_EXPORT QtAudioRecorder : public AudioRecorder {
  Q_OBJECT
 public:
  explicit QtAudioRecorder(QObject* parent = nullptr);
  // A module of one's choosing, for a test of the loader.
  explicit QtAudioRecorder(QString modulePath, QObject* parent = nullptr);
  ~QtAudioRecorder() override;

  bool hasPermission() override { return true; }  // desktop systems do not gate the microphone here
  bool supportsPcm16() const override;
  bool hasInputDevice() const override;
  bool soundServerLost() override;
  void start() override;
  void stop() override;
  State state() const override;

  // Whether a sound server answers where Qt will look for it (always on systems without one).
  static bool soundServerReachable();
  // Which server answers now, so that one that went away and came back is told from the one before
  // (its socket is made anew); empty when none does. Where a system has no server, always the same.
  static QString soundServerIdentity();
  // The module beside this library.
  static QString defaultModulePath();

 private:
  // The recorder of the module, opened on first use; null when the module cannot be opened.
  AudioRecorder* _recorder() const;
  QString _modulePath;
  mutable std::unique_ptr<AudioRecorder> _loaded;
  mutable bool _tried = false;
  mutable QString _loadError;
};
