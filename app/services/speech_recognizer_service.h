#pragma once
// Offline speech for voice scroll: the voice languages on disk and their download, the loaded
// speech models, the microphone, and the runs that follow the presenter through the script. A
// facade over the parts in services/speech_recognizer/; engine and file work runs on the engine's
// own thread.
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include "app_export.h"
#include "core/json_util.h"
#include "core/utils/api_helper.h"
#include "globals/models/voice_language.h"
#include "services/speech_recognizer/script_run.h"

class AppLogger;
class AudioRecorder;
class DownloadCancel;
class Microphone;
class RecognitionRun;
class SpeechEngineThread;
class SpeechModelCache;
class VoiceLanguageInstaller;
class VoiceLanguageStore;
class VoskBridge;

class APP_EXPORT SpeechRecognizerService : public QObject {
  Q_OBJECT
 public:
  // The microphone gets five seconds to start or to stop.
  static constexpr std::chrono::milliseconds microphoneLimit{5000};

  explicit SpeechRecognizerService(AppLogger* logger, QObject* parent = nullptr);
  ~SpeechRecognizerService() override;

  // Folders, stored settings and, in the edition with voice scroll, the engine. Without a speech
  // engine it logs one line and the service stays unavailable but answers every other call.
  QCoro::Task<> initialize();
  QCoro::Task<> deinitialize();
  // The one place the speech library is opened; every use of the engine comes through it, so it
  // may run at start-up or at the first use. Throws the loader's failure; the next call tries again.
  void loadSpeechEngine();
  bool isAvailable() const { return _vosk != nullptr; }
  const QString& unavailableReason() const { return _unavailableReason; }
  const QString& basePath() const;

  // Downloaded languages, sorted by modelId.
  QList<VoiceLanguage> getVoiceLanguages() const;
  // Offered languages from the "result" list of the vendor; a language outside the catalogue or a
  // malformed item fails the whole list.
  QList<VoiceLanguage> getVoiceLanguages(const Json& listResponse) const;
  QString getVoiceLanguageFriendlyName(const std::optional<QString>& modelId) const;
  // Whether this build names a vendor service to download from.
  bool canDownload() const;
  QCoro::Task<> fetchVoiceLanguages(Json body, std::function<void(const QString&)> onError,
                                    std::function<void(const QList<VoiceLanguage>&)> onSuccess);
  // Downloads, unpacks and checks one language, and only then puts it in place; true when it is.
  // Every failure goes to onError and leaves nothing behind; a cancel does the same without an error.
  QCoro::Task<bool> downloadVoiceLanguage(Json body, QString modelId, std::function<void(const QString&)> onError,
                                          std::function<void(const QString&)> onProgress, DownloadCancel* cancel = nullptr);
  // Checks a downloaded language against its test recording; none when valid. An invalid one is deleted.
  QCoro::Task<std::optional<QString>> validateVoiceLanguage(QString modelId);
  static QString invalidLanguageMessage(const QString& reason);
  // Off the list at once, off the disk on the engine's thread; its model goes from memory.
  QCoro::Task<> deleteVoiceLanguage(QString modelId);
  // An active language whose folder has gone is active no more; true when the settings changed.
  bool clearVanishedActiveLanguage();

  // Loads a model once per path and keeps it while its language is here.
  QCoro::Task<> createModel(QString modelPath, QString language);
  bool isModelLoaded(const QString& modelPath) const;
  // The model of a downloaded language, loaded; its path. Throws a text for the user: `whenMissing`
  // when the language is not on this device (the prompter's start says it its own way).
  static inline const QString missingLanguageFiles = QStringLiteral("Unable to find the downloaded Voice Language files");
  static inline const QString missingLanguage = QStringLiteral("Unable to find the downloaded Voice Language");
  QCoro::Task<QString> loadVoiceLanguage(QString modelId, QString whenMissing = missingLanguageFiles);
  QCoro::Task<QString> recognizeData(QString modelPath, QByteArray pcm);

  // None when the microphone is ready, else an English reason.
  std::optional<QString> checkInputDevices();
  // A reason of the microphone's, as the interface's language words it; other texts as they are.
  static QString shownReason(const QString& reason);
  SpeechRecognizerActiveState activeState() const;
  bool isMuted() const { return _muted; }
  void setMuted(bool muted) { _muted = muted; }

  // Follows the reader through window (sub-line index to text); onRecognized hears every match.
  // The tuning is the user's (RecognitionTuning::fromVoiceScroll). Throws "Recognizer is currently
  // active" or "Model is not exist: <path>".
  QCoro::Task<> startScript(QString modelPath, QMap<int, QString> window, OnRecognized onRecognized,
                            RecognitionTuning tuning = {});
  // Free recognition for the microphone test: every recognized text goes to onText.
  QCoro::Task<> startAudio(QString modelPath, std::function<void(const QString&)> onText);
  // Ends the running recognition, also one still starting: chunks still queued are dropped and
  // nothing calls back after it.
  QCoro::Task<> stop();

  // Seams for tests.
  void setRecorder(std::unique_ptr<AudioRecorder> recorder);
  AudioRecorder* recorder() const;
  void setApiConfig(ApiHelper::Config config);
  void setUnpackedSizeLimit(qint64 bytes);
  void setDownloadIdleTimeout(std::chrono::milliseconds timeout);
  void setLoopStartDelay(int ms) { _loopStartDelayMs = ms; }

 Q_SIGNALS:
  void activeStateChanged(SpeechRecognizerActiveState state);
  void amplitudeChanged(double dbfs);  // every 500 ms while recording
  void scriptResult(ScriptRecognitionResult result);
  void audioStreamEnded();
  // The microphone stopped by itself while recording, with its English reason (see shownReason).
  void microphoneEnded(const QString& reason);

 private:
  bool _prepareFolders();
  VoskBridge* _engineBridge();
  RecognitionRun::Log _runLog();
  QCoro::Task<> _startScript(QString modelPath, QMap<int, QString> window, OnRecognized onRecognized,
                             RecognitionTuning tuning);
  QCoro::Task<> _startAudio(QString modelPath, std::function<void(const QString&)> onText);
  QCoro::Task<> _fetchVoiceLanguages(Json body, std::function<void(const QString&)> onError,
                                     std::function<void(const QList<VoiceLanguage>&)> onSuccess);
  QCoro::Task<bool> _downloadVoiceLanguage(Json body, QString modelId, std::function<void(const QString&)> onError,
                                           std::function<void(const QString&)> onProgress, QPointer<DownloadCancel> cancel);
  QCoro::Task<std::optional<QString>> _validateFolder(QString folder, QString language);
  // A run, or a microphone that starts or records.
  bool _isBusy() const;
  void _checkStartable(const QString& modelPath) const;
  // Makes run the current one and starts the microphone for it; throws when either fails or a
  // stop comes first.
  QCoro::Task<> _listen(std::unique_ptr<RecognitionRun> run);
  QCoro::Task<> _follow(QPointer<RecognitionRun> run);
  void _endRun();
  void _logDebug(const QString& message) const;
  void _logError(const QString& message) const;
  void _logNoService() const;

  AppLogger* _logger;
  VoskBridge* _vosk = nullptr;
  QString _unavailableReason = QStringLiteral("The speech recognizer is not initialized");
  std::unique_ptr<SpeechEngineThread> _engine;
  std::unique_ptr<VoiceLanguageStore> _store;
  std::unique_ptr<SpeechModelCache> _models;
  std::unique_ptr<VoiceLanguageInstaller> _installer;
  Microphone* _microphone;
  std::unique_ptr<RecognitionRun> _run;
  bool _muted = false;
  int _loopStartDelayMs = 1000;
};
