#pragma once
// The microphone as a stream of 16-bit mono PCM at 16 kHz, with its recording state. The service
// talks to this interface; the application uses QtAudioRecorder, tests may feed chunks themselves.
#include <QByteArray>
#include <QObject>
#include <QString>
#include "app_export.h"

// Why a recording cannot start, in English; the interface words them in its own language.
namespace MicrophoneReasons {
inline constexpr char busy[] = "Recognizer is currently active";
inline constexpr char noPermission[] = "No Permission";
inline constexpr char noPcm16[] = "PCM 16 bit Encoder is not supported";
inline constexpr char noInputDevice[] = "Cannot detect any Audio Input Device";
inline constexpr char soundServerGone[] = "The microphone stopped: the sound server went away";
}  // namespace MicrophoneReasons

class APP_EXPORT AudioRecorder : public QObject {
  Q_OBJECT
 public:
  enum class State { stopped, recording, paused };
  using QObject::QObject;

  virtual bool hasPermission() = 0;  // asks for it where the system does that
  virtual bool supportsPcm16() const = 0;
  virtual bool hasInputDevice() const = 0;
  // Whether the sound server this recorder talked to went away and it cannot record through it any
  // more (a restarted server is a new one). It may try the server once to find out.
  virtual bool soundServerLost() { return false; }
  // Records from the default input device; chunks and state changes arrive as signals. A recorder
  // that cannot start reports failed and stays stopped.
  virtual void start() = 0;
  virtual void stop() = 0;
  virtual State state() const = 0;

 Q_SIGNALS:
  void stateChanged(AudioRecorder::State state);
  void chunk(const QByteArray& pcm);
  // The stream ended without being asked to (device lost, capture error), or could not start.
  void failed(const QString& reason);
};
