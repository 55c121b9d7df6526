#pragma once
// A microphone that tests and benchmarks speak into: each chunk is a command of the stand-in engine.
#include "services/speech_recognizer/audio_recorder.h"

namespace SpeechTest {

class FakeRecorder : public AudioRecorder {
 public:
  bool permission = true, pcm16 = true, device = true, refuseStart = false;
  // The microphone takes its time to start: it records once finishStart() is called.
  bool holdStart = false;
  bool hasPermission() override { return permission; }
  bool supportsPcm16() const override { return pcm16; }
  bool hasInputDevice() const override { return device; }
  void start() override {
    if (refuseStart) {
      Q_EMIT failed(QStringLiteral("The microphone could not be opened"));
      return;
    }
    if (holdStart) {
      _startPending = true;
      return;
    }
    _set(State::recording);
  }
  void stop() override {
    _startPending = false;
    _set(State::stopped);
  }
  bool isStartPending() const { return _startPending; }
  void finishStart() {
    if (!_startPending) return;
    _startPending = false;
    _set(State::recording);
  }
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
  bool _startPending = false;
};

}  // namespace SpeechTest
