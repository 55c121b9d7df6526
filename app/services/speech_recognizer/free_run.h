#pragma once
// The run of the microphone test: a recognizer without grammar, every text it hears handed on.
#include "services/speech_recognizer/recognition_run.h"

class FreeRun : public RecognitionRun {
  Q_OBJECT
 public:
  FreeRun(SpeechEngineThread* engine, VoskBridge* bridge, ModelPtr model, Log log, std::function<void(const QString&)> onText)
      : RecognitionRun(engine, bridge, std::move(model), std::move(log)), _onTextHeard(std::move(onText)) {}
  bool heedsMute() const override { return false; }

 Q_SIGNALS:
  void streamEnded();

 protected:
  std::optional<QStringList> _firstGrammar() const override { return std::nullopt; }
  NextGrammar _onText(const QString& text) override {
    if (_onTextHeard) _onTextHeard(text);
    return std::nullopt;
  }
  void _onStreamEnd() override { Q_EMIT streamEnded(); }

 private:
  std::function<void(const QString&)> _onTextHeard;
};
