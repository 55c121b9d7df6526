#pragma once
// The run that follows the reader through the window of script lines on screen: each text the
// engine hears is matched against the words still ahead, every match is told to the prompter, and
// the prompter's answer sets up the next phrase with a fresh recognizer of the words left.
#include <QList>
#include <QMap>
#include "services/speech_recognizer/recognition_run.h"
#include "services/speech_recognizer/script_match_state.h"
#include "services/speech_recognizer/script_tokenizer.h"

// What the prompter answers after a match: its new window, its recognized lines and whether the
// position starts over; each none when unchanged.
struct RecognitionAnswer {
  std::optional<QMap<int, QString>> window;
  std::optional<QList<int>> recognizedLines;
  std::optional<bool> reset;
};
using OnRecognized = std::function<RecognitionAnswer(const QMap<int, QString>& windowTokens,
                                                     const QList<int>& recognizedLines, const TokenPosition& position)>;

struct ScriptRecognitionResult {
  bool matched = false;
  bool done = false;  // the microphone stream ended by itself
  bool operator==(const ScriptRecognitionResult&) const = default;
};

class ScriptRun : public RecognitionRun {
  Q_OBJECT
 public:
  // Throws std::invalid_argument when the window's keys are not consecutive.
  ScriptRun(SpeechEngineThread* engine, VoskBridge* bridge, ModelPtr model, Log log, const QString& language,
            const QMap<int, QString>& window, RecognitionTuning tuning, OnRecognized onRecognized);
  bool heedsMute() const override { return true; }

 Q_SIGNALS:
  void result(ScriptRecognitionResult result);

 protected:
  std::optional<QStringList> _firstGrammar() const override;
  NextGrammar _onText(const QString& text) override;
  void _onStreamEnd() override;

 private:
  ScriptTokenizer _tokenizer;  // the number speller of this run's language
  ScriptMatchState _state;
  RecognitionTuning _tuning;
  OnRecognized _onRecognized;
};
