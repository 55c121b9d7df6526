/*
 * Drives one recognition run over the script: each text the engine hears goes through _onText into
 * ScriptMatchState, a match is passed to the prompter callback, and the answer re-prepares the
 * state and yields the grammar for the next phrase.
 */
#include "services/speech_recognizer/script_run.h"

#include <QPointer>

namespace {
// No words ahead: a recognizer without grammar (an empty one would hear nothing at all).
std::optional<QStringList> grammarOf(const ScriptMatchState& state) {
  const QStringList& words = state.grammarWords();
  return words.isEmpty() ? std::nullopt : std::optional<QStringList>(words);
}
}  // namespace

ScriptRun::ScriptRun(SpeechEngineThread* engine, VoskBridge* bridge, ModelPtr model, Log log, const QString& language,
                     const QMap<int, QString>& window, RecognitionTuning tuning, OnRecognized onRecognized)
    : RecognitionRun(engine, bridge, std::move(model), std::move(log)),
      _tokenizer(language),
      _state(_tokenizer),
      _tuning(tuning),
      _onRecognized(std::move(onRecognized)) {
  // An empty recognized list and reset start at the window's first word; a window with gaps throws
  // out of the constructor.
  _state.prepare(window, _tuning, QList<int>(), true);
}

std::optional<QStringList> ScriptRun::_firstGrammar() const { return grammarOf(_state); }

ScriptRun::NextGrammar ScriptRun::_onText(const QString& text) {
  // Slots of result or the callback may delete this run, so each step after them checks the guard
  // first.
  QPointer<ScriptRun> self(this);
  const ScriptMatchState::Result processed = _state.process(text);
  if (!processed.logLine.isEmpty()) _log(processed.logLine);
  if (processed.outcome == ScriptMatchState::Outcome::notMatched) Q_EMIT result({false, false});
  if (processed.outcome != ScriptMatchState::Outcome::matched) return std::nullopt;
  Q_EMIT result({true, false});
  if (!self) return std::nullopt;
  const RecognitionAnswer reply =
      _onRecognized ? _onRecognized(_state.windowTokens(), _state.recognizedLines(), *_state.position()) : RecognitionAnswer{};
  if (!self) return std::nullopt;  // the prompter stopped this run while it answered
  _state.prepare(reply.window, _tuning, reply.recognizedLines, reply.reset);
  return NextGrammar(grammarOf(_state));
}

void ScriptRun::_onStreamEnd() { Q_EMIT result({false, true}); }
