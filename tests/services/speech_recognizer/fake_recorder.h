#pragma once
// A microphone that tests and benchmarks speak into: each chunk is a command of the stand-in engine.
#include "services/speech_recognizer/audio_recorder.h"

namespace SpeechTest {

class FakeRecorder : public AudioRecorder {
 public:
  bool permission = true, pcm16 = true, device = true, refuseStart = false;
  bool hasPermission() override { return permission; }
  bool supportsPcm16() const override { return pcm16; }
  bool hasInputDevice() const override { return device; }
  void start() override {
    if (refuseStart) {
      Q_EMIT failed(QStringLiteral("The microphone could not be opened"));
      return;
    }
    _set(State::recording);
  }
  void stop() override { _set(State::stopped); }
  State state() const override { return _state; }
  void say(const QByteArray& chunk) { Q_EMIT this->chunk(chunk); }
  void endStream() {
    _set(State::stopped);
    Q_EMIT failed(QStringLiteral("The microphone stopped"));
  }

 private:
  void _set(State s) {
    if (_state == s) return;
    _state = s;
    Q_EMIT stateChanged(s);
  }
  State _state = State::stopped;
};

}  // namespace SpeechTest
