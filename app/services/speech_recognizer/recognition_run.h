#pragma once
// One recognition run: the microphone chunks waiting for it, the recognizer they are fed to on the
// engine's thread, and the loop that turns what the engine heard into text. Deleting a run stops it:
// its loop ends at its next step and its recognizer is freed on the engine's thread. ScriptRun
// follows the reader through the script; FreeRun hands every text on (the microphone test).
#include <QMap>
#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <QStringList>

class ChunkQueue;
class SpeechEngineThread;
class VoskBridge;
class VoskBridgeModel;
class VoskBridgeRecognizer;

class RecognitionRun : public QObject {
  Q_OBJECT
 public:
  using ModelPtr = std::shared_ptr<const VoskBridgeModel>;
  using RecognizerPtr = std::shared_ptr<VoskBridgeRecognizer>;
  using Log = std::function<void(const QString& line, bool error)>;
  RecognitionRun(SpeechEngineThread* engine, VoskBridge* bridge, ModelPtr model, Log log);
  ~RecognitionRun() override;

  // Whether chunks heard while the service is muted are dropped.
  virtual bool heedsMute() const = 0;
  // Makes the first recognizer on the engine's thread.
  QCoro::Task<> prepare();
  void push(const QByteArray& chunk);
  // The microphone ended by itself: what is queued is still heard, then the loop ends.
  void endOfStream();
  // Feeds the chunks until the stream ends or the run is deleted; throws what else ends it.
  QCoro::Task<> loop(int startDelayMs);

 protected:
  // A fresh recognizer for the next chunk (a grammar of none hears freely), or none to keep it.
  using NextGrammar = std::optional<std::optional<QStringList>>;
  virtual std::optional<QStringList> _firstGrammar() const = 0;
  // What the engine heard, not empty.
  virtual NextGrammar _onText(const QString& text) = 0;
  virtual void _onStreamEnd() = 0;
  void _log(const QString& line, bool error = false) const {
    if (_logLine) _logLine(line, error);
  }

 private:
  QCoro::Task<RecognizerPtr> _newRecognizer(const std::optional<QStringList>& grammar);
  void _setRecognizer(RecognizerPtr recognizer);

  SpeechEngineThread* _engine;
  VoskBridge* _bridge;
  ModelPtr _model;
  Log _logLine;
  RecognizerPtr _recognizer;
  std::shared_ptr<ChunkQueue> _queue;
  // Gone as soon as the run's destruction begins: closing the queue wakes the loop right then.
  std::shared_ptr<char> _alive = std::make_shared<char>();
};
