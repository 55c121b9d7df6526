#include "services/speech_recognizer/recognition_run.h"

#include <stdexcept>
#include "core/async.h"
#include "core/json_util.h"
#include "services/speech_recognizer/background_job.h"
#include "services/speech_recognizer/chunk_queue.h"
#include "vosk_bridge.h"

namespace {
// The text of an engine answer: "partial" when not empty, replaced by a non-empty "text".
QString textOf(const QString& answer) {
  const Json json = parseJson(answer);
  if (!json.is_object()) throw std::runtime_error("The speech engine's answer is not a JSON object");
  QString text;
  const auto partial = json.find("partial");
  if (partial != json.end() && partial->is_string() && !partial->get<std::string>().empty())
    text = fromStd(partial->get<std::string>());
  const auto full = json.find("text");
  if (full != json.end() && full->is_string() && !full->get<std::string>().empty()) text = fromStd(full->get<std::string>());
  return text;
}

// One chunk into the recognizer: the utterance when it completed, else the words so far.
std::function<QString()> feedJob(RecognitionRun::RecognizerPtr recognizer, QByteArray pcm) {
  return [recognizer = std::move(recognizer), pcm = std::move(pcm)] {
    return recognizer->acceptWaveformBytes(pcm) ? recognizer->getResult() : recognizer->getPartialResult();
  };
}
}  // namespace

RecognitionRun::RecognitionRun(SpeechEngineThread* engine, VoskBridge* bridge, ModelPtr model, Log log)
    : _engine(engine), _bridge(bridge), _model(std::move(model)), _logLine(std::move(log)),
      _queue(std::make_shared<ChunkQueue>()) {}

RecognitionRun::~RecognitionRun() {
  _alive.reset();
  _queue->close();  // the loop wakes, finds the run gone and ends
  _setRecognizer(nullptr);
}

QCoro::Task<> RecognitionRun::prepare() {
  std::weak_ptr<char> alive = _alive;
  const std::optional<QStringList> grammar = _firstGrammar();
  RecognizerPtr first = co_await _newRecognizer(grammar);
  if (alive.expired()) co_return;  // the run went meanwhile, and its recognizer with it
  _setRecognizer(std::move(first));
}

void RecognitionRun::push(const QByteArray& chunk) { _queue->push(chunk); }

void RecognitionRun::endOfStream() {
  _onStreamEnd();
  _queue->close();
}

// Not a coroutine itself: this compiler mishandles an optional list as a coroutine parameter.
QCoro::Task<RecognitionRun::RecognizerPtr> RecognitionRun::_newRecognizer(const std::optional<QStringList>& grammar) {
  std::function<RecognizerPtr()> job = [bridge = _bridge, model = _model, grammar] {
    return RecognizerPtr(bridge->createRecognizer(model, grammar));
  };
  return _engine->run<RecognizerPtr>(std::move(job));
}

void RecognitionRun::_setRecognizer(RecognizerPtr recognizer) {
  releaseInPool(_engine->pool(), std::move(_recognizer));
  _recognizer = std::move(recognizer);
}

QCoro::Task<> RecognitionRun::loop(int startDelayMs) {
  std::weak_ptr<char> alive = _alive;
  auto live = [&alive] { return !alive.expired(); };
  const std::shared_ptr<ChunkQueue> queue = _queue;
  co_await delay(startDelayMs);  // the first second of audio waits in the queue
  while (live()) {
    const std::optional<QByteArray> chunk = co_await queue->next();
    if (!live() || !chunk) co_return;
    QString answer;
    QString engineError;
    try {
      std::function<QString()> feed = feedJob(_recognizer, *chunk);
      answer = co_await _engine->run<QString>(std::move(feed));
    } catch (const VoskEngineError& e) {
      // A state error of the engine: this chunk is lost, the next one may be heard.
      engineError = QString::fromUtf8(e.what());
    }
    if (!live()) co_return;
    if (!engineError.isEmpty()) {
      _log(engineError, true);
      continue;
    }
    const QString text = textOf(answer);
    if (text.isEmpty()) continue;
    const NextGrammar next = _onText(text);
    if (!live()) co_return;
    if (!next) continue;
    const std::optional<QStringList> grammar = *next;
    RecognizerPtr fresh = co_await _newRecognizer(grammar);
    if (!live()) co_return;
    _setRecognizer(std::move(fresh));
  }
}
