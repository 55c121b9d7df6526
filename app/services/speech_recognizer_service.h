#pragma once
// Offline speech for voice scroll: the voice languages on disk and their download, the loaded
// speech models, the microphone, and the runs that follow the presenter through the script.
// Engine work (model loads, recognizers, audio) runs on the engine's own thread.
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include "app_export.h"
#include "core/json_util.h"
#include "core/utils/api_helper.h"
#include "globals/models/voice_language.h"
#include "services/speech_recognizer/script_match_state.h"

class AppLogger;
class AudioRecorder;
class ChunkQueue;
class SpeechEngineThread;
class VoskBridge;
struct VoskBridgeModel;
class VoskBridgeRecognizer;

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

class APP_EXPORT SpeechRecognizerService : public QObject {
  Q_OBJECT
 public:
  explicit SpeechRecognizerService(AppLogger* logger, QObject* parent = nullptr);
  ~SpeechRecognizerService() override;

  // Folders, stored settings and the engine. Throws where the system has no speech engine; the
  // service then stays unavailable but answers every other call.
  QCoro::Task<> initialize();
  QCoro::Task<> deinitialize();
  bool isAvailable() const { return _vosk != nullptr; }
  const QString& unavailableReason() const { return _unavailableReason; }
  const QString& basePath() const { return _basePath; }

  // Downloaded languages, sorted by modelId.
  QList<VoiceLanguage> getVoiceLanguages() const;
  // Offered languages from the "result" list of the vendor; a language outside the catalogue or a
  // malformed item fails the whole list.
  QList<VoiceLanguage> getVoiceLanguages(const Json& listResponse) const;
  QString getVoiceLanguageFriendlyName(const std::optional<QString>& modelId) const;
  QCoro::Task<> fetchVoiceLanguages(Json body, std::function<void(const QString&)> onError,
                                    std::function<void(const QList<VoiceLanguage>&)> onSuccess);
  // Downloads, unpacks and checks one language, and only then puts it in place; true when it is.
  // Every failure goes to onError and leaves nothing behind.
  QCoro::Task<bool> downloadVoiceLanguage(Json body, QString modelId, std::function<void(const QString&)> onError,
                                          std::function<void(const QString&)> onProgress);
  // Checks a downloaded language against its test recording; none when valid. An invalid one is deleted.
  QCoro::Task<std::optional<QString>> validateVoiceLanguage(QString modelId);
  static QString invalidLanguageMessage(const QString& reason);
  void deleteVoiceLanguage(const QString& modelId);

  // Loads a model once per path and keeps it for the run.
  QCoro::Task<> createModel(QString modelPath, QString language);
  bool isModelLoaded(const QString& modelPath) const;
  QCoro::Task<QString> recognizeData(QString modelPath, QByteArray pcm);

  // None when the microphone is ready, else an English reason.
  std::optional<QString> checkInputDevices();
  SpeechRecognizerActiveState activeState() const { return _activeState; }
  bool isMuted() const { return _muted; }
  void setMuted(bool muted) { _muted = muted; }

  // Follows the reader through window (sub-line index to text); onRecognized hears every match.
  // The tuning is the user's (RecognitionTuning::fromVoiceScroll). Throws "Recognizer is currently
  // active" or "Model is not exist: <path>".
  QCoro::Task<> startScript(QString modelPath, QMap<int, QString> window, OnRecognized onRecognized,
                            RecognitionTuning tuning = {});
  // Free recognition for the microphone test: every recognized text goes to onText.
  QCoro::Task<> startAudio(QString modelPath, std::function<void(const QString&)> onText);
  // Ends the running recognition: chunks still queued are dropped and nothing calls back after it.
  QCoro::Task<> stop();

  // Seams for tests.
  void setRecorder(std::unique_ptr<AudioRecorder> recorder);
  AudioRecorder* recorder() const { return _recorder.get(); }
  void setApiConfig(ApiHelper::Config config) { _apiConfig = std::move(config); }
  void setUnpackedSizeLimit(qint64 bytes) { _sizeLimit = bytes; }
  void setLoopStartDelay(int ms) { _loopStartDelayMs = ms; }
  static constexpr int waitStepMs = 100;
  static constexpr int waitSteps = 50;  // the microphone gets five seconds to start or stop

 Q_SIGNALS:
  void activeStateChanged(SpeechRecognizerActiveState state);
  void amplitudeChanged(double dbfs);  // every 500 ms while recording
  void scriptResult(ScriptRecognitionResult result);
  void audioStreamEnded();

 private:
  struct LoadedModel;
  struct ScriptRun;
  bool _prepareFolders();
  QCoro::Task<> _startScript(QString modelPath, QMap<int, QString> window, OnRecognized onRecognized,
                             RecognitionTuning tuning);
  QCoro::Task<> _startAudio(QString modelPath, std::function<void(const QString&)> onText);
  QCoro::Task<> _fetchVoiceLanguages(Json body, std::function<void(const QString&)> onError,
                                     std::function<void(const QList<VoiceLanguage>&)> onSuccess);
  QCoro::Task<bool> _downloadVoiceLanguage(Json body, QString modelId, std::function<void(const QString&)> onError,
                                           std::function<void(const QString&)> onProgress);
  void _logDebug(const QString& message) const;
  void _logError(const QString& message) const;
  std::shared_ptr<const VoskBridgeModel> _model(const QString& modelPath) const;
  QString _languageOf(const QString& modelPath) const;
  void _dropModelsUnder(const QString& folder);
  QCoro::Task<std::optional<QString>> _validateFolder(QString folder, QString language);
  void _checkStartable(const QString& modelPath) const;
  QCoro::Task<> _startRecording(int runId, bool consultMute, std::function<void()> onStreamEnd);
  void _cancelAudio();
  // Feeds one chunk of audio to the engine; what it heard, or an empty text when nothing or on an error (logged).
  QCoro::Task<QString> _heard(int runId, std::shared_ptr<VoskBridgeRecognizer> recognizer, QByteArray pcm);
  QCoro::Task<> _scriptLoop(int runId, std::shared_ptr<ScriptRun> run, std::shared_ptr<ChunkQueue> queue);
  QCoro::Task<> _audioLoop(int runId, std::shared_ptr<VoskBridgeRecognizer> recognizer, std::shared_ptr<ChunkQueue> queue,
                           std::function<void(const QString&)> onText);
  QCoro::Task<std::shared_ptr<VoskBridgeRecognizer>> _newRecognizer(const QString& modelPath,
                                                                   const std::optional<QStringList>& grammar);
  void _onRecorderState();
  void _onChunk(const QByteArray& pcm);

  AppLogger* _logger;
  QString _basePath;
  VoskBridge* _vosk = nullptr;
  QString _unavailableReason = QStringLiteral("The speech recognizer is not initialized");
  std::unique_ptr<SpeechEngineThread> _engine;
  QHash<QString, std::shared_ptr<LoadedModel>> _loadedModels;
  std::unique_ptr<AudioRecorder> _recorder;
  SpeechRecognizerActiveState _activeState = SpeechRecognizerActiveState::inactive;
  bool _muted = false;
  bool _starting = false;
  int _runId = 0;
  std::shared_ptr<ChunkQueue> _queue;
  bool _queueTakesMuted = true;
  std::function<void()> _onStreamEnd;
  QTimer _levelTimer;
  int _levelPeak = 0;
  std::optional<ApiHelper::Config> _apiConfig;
  qint64 _sizeLimit;
  int _loopStartDelayMs = 1000;
};
