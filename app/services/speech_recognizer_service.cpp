/*
 * Ties voice scroll together: the service owns the engine thread, the on-disk store, the model
 * cache, the installer and the microphone. Start-up opens the store, clears the active language
 * setting when its folder has gone, removes crash leftovers, and loads the speech library for the
 * voice edition. A language is accepted only when its model loads and its bundled test recording
 * is recognised as its test text. One recognition run at a time lives in `_run`: `_listen`
 * prepares it and starts the microphone, `_follow` drives its loop, and microphone chunks are
 * pushed into whichever run is current.
 */
#include "services/speech_recognizer_service.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <algorithm>
#include <stdexcept>
#include "core/app_context.h"
#include "core/async.h"
#include "core/service_registry.h"
#include "core/utils/download_cancel.h"
#include "globals/controllers/app_logger.h"
#include "globals/controllers/app_profile.h"
#include "globals/controllers/global_controller.h"
#include "services/speech_recognizer/audio_recorder.h"
#include "services/speech_recognizer/background_job.h"
#include "services/speech_recognizer/free_run.h"
#include "services/speech_recognizer/microphone.h"
#include "services/speech_recognizer/qt_audio_recorder.h"
#include "services/speech_recognizer/speech_model_cache.h"
#include "services/speech_recognizer/voice_language_installer.h"
#include "services/speech_recognizer/voice_language_store.h"
#include "translations/app_translations.h"
#include "vosk_bridge.h"

namespace {
[[noreturn]] void fail(const QString& message) { throw std::runtime_error(toStd(message)); }

// An engaged optional carries the reason a folder is invalid, and `nullopt` means it is valid.
std::optional<QString> because(const QString& reason) { return reason; }

QString noServiceMessage() { return tr_(QStringLiteral("voiceScrollDownloadNoService")); }
}  // namespace

SpeechRecognizerService::SpeechRecognizerService(AppLogger* logger, QObject* parent)
    : QObject(parent),
      _logger(logger),
      _engine(std::make_unique<SpeechEngineThread>()),
      _store(std::make_unique<VoiceLanguageStore>()),
      _models(std::make_unique<SpeechModelCache>(_engine->pool())),
      _microphone(new Microphone(this)) {
  // The installer's check is `_validateFolder`, so a download is placed only after its model loads
  // and its test recognition matches.
  _installer = std::make_unique<VoiceLanguageInstaller>(
      _store.get(), _models.get(), _engine.get(),
      [this](QString folder, QString language) { return _validateFolder(std::move(folder), std::move(language)); });
  connect(_microphone, &Microphone::activeStateChanged, this, &SpeechRecognizerService::activeStateChanged);
  connect(_microphone, &Microphone::amplitudeChanged, this, &SpeechRecognizerService::amplitudeChanged);
  connect(_microphone, &Microphone::chunk, this, [this](const QByteArray& pcm) {
    // A chunk heard while muted is gone for good.
    if (_run && !(_run->heedsMute() && _muted)) _run->push(pcm);
  });
  connect(_microphone, &Microphone::endedByItself, this, [this](const QString& reason) {
    // A device that goes is no fault of ours: one line, no stack.
    if (_logger) _logger->w(QStringLiteral("[SRS] Microphone: ") + reason);
    // The stream ended by itself: the run learns it, then its queue runs dry.
    if (_run) _run->endOfStream();
    Q_EMIT microphoneEnded(reason);
  });
}

// The run goes first so that no chunk reaches it while it is torn down. The installer and the
// cache go before the engine they point to, and the engine is reset last.
SpeechRecognizerService::~SpeechRecognizerService() {
  _run.reset();
  _installer.reset();
  _models.reset();
  delete _microphone;
  _engine.reset();  // waits for the engine's current job
}

void SpeechRecognizerService::_logDebug(const QString& message) const {
  if (_logger) _logger->d(QStringLiteral("[SRS] ") + message);
}
// How the build was made, not a fault: a line without a stack trace.
void SpeechRecognizerService::_logNoService() const {
  if (_logger) _logger->w(QStringLiteral("[SRS] No vendor web service is set in this build: Voice Languages cannot be downloaded"));
}

void SpeechRecognizerService::_logError(const QString& message) const {
  if (_logger) _logger->e(QStringLiteral("[SRS] ") + message);
}

void SpeechRecognizerService::setRecorder(std::unique_ptr<AudioRecorder> recorder) {
  // Passing `nullptr` clears the recorder, as `deinitialize` does.
  _microphone->setRecorder(std::move(recorder));
}
AudioRecorder* SpeechRecognizerService::recorder() const { return _microphone->recorder(); }
void SpeechRecognizerService::setApiConfig(ApiHelper::Config config) { _installer->setApiConfig(std::move(config)); }
void SpeechRecognizerService::setUnpackedSizeLimit(qint64 bytes) { _installer->setUnpackedSizeLimit(bytes); }
void SpeechRecognizerService::setDownloadIdleTimeout(std::chrono::milliseconds timeout) { _installer->setIdleTimeout(timeout); }
const QString& SpeechRecognizerService::basePath() const { return _store->basePath(); }
SpeechRecognizerActiveState SpeechRecognizerService::activeState() const { return _microphone->state(); }

// --- start-up

// Plain steps of the start-up, kept out of the coroutine.
bool SpeechRecognizerService::_prepareFolders() {
  const QString title = GlobalController::hasAppProfile() ? GlobalController::appProfile().appTitle
                                                          : AppContext::current().appTitle();
  // The store must be open before `clearVanishedActiveLanguage`, which lists the base folder.
  _store->open(GlobalController::documentsFolder(), title);
  // The result tells `initialize` whether the settings must be saved.
  const bool settingsChanged = clearVanishedActiveLanguage();
  // Leftovers of downloads and unpacking that a crash interrupted.
  _store->removeLeftovers();
  return settingsChanged;
}

bool SpeechRecognizerService::clearVanishedActiveLanguage() {
  // Without a `GlobalController` there is no setting to clear, so nothing changed.
  auto* global = ServiceRegistry::instance().tryFind<GlobalController>();
  if (!global) return false;
  std::optional<QString>& active = global->appSettings.voiceScroll.modelId;
  if (!active || _store->isDownloaded(active)) return false;
  _logDebug(QStringLiteral("The active Voice Language has gone: ") + *active);
  active.reset();
  return true;
}

QCoro::Task<> SpeechRecognizerService::initialize() {
  // Settings are saved only when the active language was cleared.
  if (_prepareFolders()) {
    if (auto* global = ServiceRegistry::instance().tryFind<GlobalController>()) co_await global->persistAppSettings();
  }
  // A recorder set beforehand is kept, and only a missing one gets the Qt recorder.
  if (!recorder()) setRecorder(std::make_unique<QtAudioRecorder>());
  // Only the edition with voice scroll opens the speech library at start; the others never use it
  // but through a paired device, and open it then. Without it voice scroll is off, which the one
  // log line of loadSpeechEngine says.
  const bool voice = !GlobalController::hasAppProfile() || GlobalController::appProfile().profileMode == ProfileModes::voice;
  if (!voice) co_return;
  try {
    // The failure is already logged and its reason kept by `loadSpeechEngine`. Later calls through
    // `_engineBridge` try again.
    loadSpeechEngine();
  } catch (const std::exception&) {
  }
}

void SpeechRecognizerService::loadSpeechEngine() {
  // Once loaded, the bridge is kept. A failed load leaves `_vosk` null, so the next call retries.
  if (_vosk) return;
  try {
    _vosk = &VoskBridge::instance();
  } catch (const std::exception& e) {
    _unavailableReason = QString::fromUtf8(e.what());
    // A copy without the library is how it was installed, not a fault: one line, no stack.
    if (_logger) _logger->w(QStringLiteral("[SRS] Voice scroll is unavailable: ") + _unavailableReason);
    // Rethrown so that `_engineBridge` callers fail with the library's own message.
    throw;
  }
  _unavailableReason.clear();
  _logDebug(QStringLiteral("Speech engine ready: ") + VoskBridge::libraryPath());
}

RecognitionRun::Log SpeechRecognizerService::_runLog() {
  // The callback can outlive the service. The `QPointer` makes it do nothing once the service is
  // gone.
  return [self = QPointer<SpeechRecognizerService>(this)](const QString& line, bool error) {
    if (!self) return;
    if (error) self->_logError(line);
    else self->_logDebug(line);
  };
}

VoskBridge* SpeechRecognizerService::_engineBridge() {
  loadSpeechEngine();
  return _vosk;
}

QCoro::Task<> SpeechRecognizerService::deinitialize() {
  // The run and the microphone end before the recorder is cleared and the cached models are
  // released.
  co_await stop();
  setRecorder(nullptr);
  _models->clear();
}

// --- voice languages

QList<VoiceLanguage> SpeechRecognizerService::getVoiceLanguages() const { return _store->downloaded(); }

QList<VoiceLanguage> SpeechRecognizerService::getVoiceLanguages(const Json& listResponse) const {
  // Throws on a malformed list, as `offered` does.
  return VoiceLanguageStore::offered(listResponse);
}

QString SpeechRecognizerService::getVoiceLanguageFriendlyName(const std::optional<QString>& modelId) const {
  return VoiceLanguageStore::friendlyName(modelId);
}

bool SpeechRecognizerService::canDownload() const { return _installer->hasService(); }

QString SpeechRecognizerService::invalidLanguageMessage(const QString& reason) {
  return QStringLiteral("The downloaded Voice Language is not valid, please try downloading it again: ") + reason;
}

QCoro::Task<> SpeechRecognizerService::_fetchVoiceLanguages(Json body, std::function<void(const QString&)> onError,
                                                            std::function<void(const QList<VoiceLanguage>&)> onSuccess) {
  // Without a service, nothing is requested: a warning is logged and the translated message goes
  // to `onError`.
  if (!canDownload()) {
    _logNoService();
    onError(noServiceMessage());
    co_return;
  }
  using Outcome = std::pair<QString, std::optional<QList<VoiceLanguage>>>;
  const ApiHelper api = _installer->api();
  // Every argument is made before the call: this compiler miscounts converted coroutine arguments.
  std::function<Outcome(const QString&)> failed = [](const QString& error) { return Outcome{error, std::nullopt}; };
  std::function<Outcome(const ApiResponse&)> answered = [](const ApiResponse& response) {
    const auto result = response.body.find("result");
    // A reply without "result" passes a null `Json`, which `offered` rejects as not a list.
    return Outcome{QString(), VoiceLanguageStore::offered(result == response.body.end() ? Json() : *result)};
  };
  QString endpoint = QStringLiteral("SpeechRecognizer/ListModel");
  const Outcome outcome = co_await api.call<Outcome>(std::move(body), std::move(failed), std::move(endpoint), std::move(answered));
  // Exactly one of the two callbacks is called.
  if (outcome.second) onSuccess(*outcome.second);
  else onError(outcome.first);
}

QCoro::Task<bool> SpeechRecognizerService::_downloadVoiceLanguage(Json body, QString modelId,
                                                                 std::function<void(const QString&)> onError,
                                                                 std::function<void(const QString&)> onProgress,
                                                                 QPointer<DownloadCancel> cancel) {
  if (!canDownload()) {
    _logNoService();
    onError(noServiceMessage());
    co_return false;
  }
  // The service may be destroyed while the install waits, so it is logged to only if it still
  // exists.
  QPointer<SpeechRecognizerService> self(this);
  const bool done = co_await _installer->install(std::move(body), modelId, std::move(onError), std::move(onProgress), cancel);
  if (self && done) _logDebug(QStringLiteral("Voice Language downloaded: ") + modelId);
  // A cancel is only logged here. Errors have already reached `onError` through `install`.
  if (self && !done && cancel && cancel->isCancelled()) _logDebug(QStringLiteral("Voice Language download cancelled: ") + modelId);
  co_return done;
}

QCoro::Task<std::optional<QString>> SpeechRecognizerService::validateVoiceLanguage(QString modelId) {
  const std::optional<VoiceLanguage> language = _store->find(modelId);
  // With no folder there is nothing to validate, and the missing files are reported as the reason.
  if (!language) co_return because(QStringLiteral("Exception: ") + missingLanguageFiles);
  QPointer<SpeechRecognizerService> self(this);
  const std::optional<QString> invalid = co_await _validateFolder(*language->path, language->language);
  // An invalid language is deleted, so it no longer counts as downloaded.
  if (invalid && self) co_await deleteVoiceLanguage(modelId);
  co_return invalid;
}

QCoro::Task<std::optional<QString>> SpeechRecognizerService::_validateFolder(QString folder, QString language) {
  const QString modelPath = QDir(folder).filePath(QStringLiteral("model"));
  QString failure;
  try {
    // Exceptions become a returned reason, so callers get an optional instead of a throw.
    co_await createModel(modelPath, language);
  } catch (const std::exception& e) {
    failure = QString::fromUtf8(e.what());
  }
  if (!failure.isEmpty()) co_return because(failure);

  // Small files: the test recording and its text.
  const QDir test(QDir(folder).filePath(QStringLiteral("test")));
  // Files are sorted by name and the first one is taken. With `a.pcm` and `b.pcm`, the test uses
  // `a.pcm` and `a.txt`.
  const QFileInfoList recordings = test.entryInfoList({QStringLiteral("*.pcm")}, QDir::Files, QDir::Name);
  if (recordings.isEmpty()) co_return because(QStringLiteral("Exception: Unable to find the downloaded Test Audio file"));
  const QString scriptName = recordings.first().completeBaseName() + QStringLiteral(".txt");
  QFile script(test.filePath(scriptName));
  if (!script.open(QIODevice::ReadOnly))
    co_return because(QStringLiteral("Exception: Unable to find the downloaded Test Script file: ") + scriptName);
  const QString expected = QString::fromUtf8(script.readAll());
  QFile recording(recordings.first().absoluteFilePath());
  if (!recording.open(QIODevice::ReadOnly)) co_return because(QStringLiteral("Exception: Unable to find the downloaded Test Audio file"));
  const QByteArray pcm = recording.readAll();

  QString heard;
  try {
    heard = co_await recognizeData(modelPath, pcm);
  } catch (const std::exception& e) {
    failure = QString::fromUtf8(e.what());
  }
  if (!failure.isEmpty()) co_return because(failure);
  // The texts are compared exactly, with no trimming or case folding.
  if (heard != expected) co_return because(QStringLiteral("Exception: Test Recognition does not match"));
  co_return std::nullopt;
}

QCoro::Task<> SpeechRecognizerService::deleteVoiceLanguage(QString modelId) {
  const QString folder = _store->folderOf(modelId);
  // `folderOf` refuses any invalid id, so a deletion never reaches a path built from arbitrary
  // text.
  if (folder.isEmpty()) {
    _logError(QStringLiteral("Refused to delete an invalid Voice Language: ") + modelId);
    co_return;
  }
  // Cached models are dropped before their files go.
  _models->dropUnder(folder);
  // A fresh staging name: a crash mid-way leaves a folder that `removeLeftovers` recognises.
  const QString aside = _store->newStagingFolder();
  std::function<void()> remove = [folder, aside] { VoiceLanguageStore::removeFolder(folder, aside); };
  co_await _engine->run<void>(std::move(remove));
}

// --- models

QCoro::Task<> SpeechRecognizerService::createModel(QString modelPath, QString language) {
  // The language is checked before the speech library is loaded.
  if (!VoiceLanguage::isCatalogued(language)) fail(QStringLiteral("Invalid language: ") + language);
  VoskBridge* bridge = _engineBridge();
  co_await _models->load(bridge, std::move(modelPath), std::move(language));
}

bool SpeechRecognizerService::isModelLoaded(const QString& modelPath) const { return _models->model(modelPath) != nullptr; }

QCoro::Task<QString> SpeechRecognizerService::loadVoiceLanguage(QString modelId, QString whenMissing) {
  // The id only names an entry of this device's own list; it never becomes a path itself.
  const std::optional<VoiceLanguage> language = _store->find(modelId);
  // `whenMissing` is the message thrown when the language is not downloaded.
  if (!language || !language->path) {
    // Its folder went while it was active: it is active no more, and every view of it says so.
    if (clearVanishedActiveLanguage()) {
      QPointer<SpeechRecognizerService> self(this);
      if (auto* global = ServiceRegistry::instance().tryFind<GlobalController>()) co_await global->persistAppSettings(true);
      // If the service was destroyed while the settings were saved, nothing else is touched.
      if (!self) fail(QStringLiteral("The speech recognizer has closed"));
    }
    fail(whenMissing);
  }
  const QString modelPath = QDir(*language->path).filePath(QStringLiteral("model"));
  VoskBridge* bridge = _engineBridge();  // a missing engine says so itself
  bool failed = false;
  try {
    co_await _models->load(bridge, modelPath, language->language);
  } catch (const VoskError&) {
    failed = true;  // the engine refused the files
  }
  if (failed) {
    _logError(QStringLiteral("Failed to load model: ") + modelPath);
    fail(AppTranslations::translate(QStringLiteral("voiceScrollModelLoadFailed"), {getVoiceLanguageFriendlyName(modelId)}));
  }
  co_return modelPath;
}

QCoro::Task<QString> SpeechRecognizerService::recognizeData(QString modelPath, QByteArray pcm) {
  const SpeechModelCache::ModelPtr model = _models->model(modelPath);
  // The model must already be in the cache, loaded by `createModel` or `loadVoiceLanguage`.
  // `_vosk` is then read directly, because loading a model needed the bridge.
  if (!model) fail(QStringLiteral("Model is not exist: ") + modelPath);
  VoskBridge* bridge = _vosk;
  std::function<QString()> job = [bridge, model, pcm] {
    // The recognizer is created, fed and destroyed inside the job, on the engine's thread.
    const std::unique_ptr<VoskBridgeRecognizer> recognizer = bridge->createRecognizer(model);
    recognizer->acceptWaveformBytes(pcm);
    return recognizer->getFinalResult();
  };
  const QString answer = co_await _engine->run<QString>(std::move(job));
  const Json json = parseJson(answer);
  if (!json.is_object()) fail(QStringLiteral("The speech engine's answer is not a JSON object"));
  const auto found = json.find("text");
  QString text;
  // A missing or non-string "text" gives an empty string.
  if (found != json.end() && found->is_string()) text = fromStd(found->get<std::string>());
  co_return text;
}

// --- microphone

bool SpeechRecognizerService::_isBusy() const {
  // Busy while a run exists, while the microphone is starting, or while its state is anything but
  // inactive.
  return _run || _microphone->isStarting() || _microphone->state() != SpeechRecognizerActiveState::inactive;
}

std::optional<QString> SpeechRecognizerService::checkInputDevices() {
  if (_isBusy()) return QString::fromLatin1(MicrophoneReasons::busy);
  return _microphone->check();
}

QString SpeechRecognizerService::shownReason(const QString& reason) {
  static const QHash<QString, QString> keys{
      {QString::fromLatin1(MicrophoneReasons::busy), QStringLiteral("voiceScrollRecognizerActive")},
      {QString::fromLatin1(MicrophoneReasons::noPermission), QStringLiteral("voiceScrollNoPermission")},
      {QString::fromLatin1(MicrophoneReasons::noPcm16), QStringLiteral("voiceScrollNoPcmEncoder")},
      {QString::fromLatin1(MicrophoneReasons::noInputDevice), QStringLiteral("voiceScrollNoInputDevice")},
      {QString::fromLatin1(MicrophoneReasons::soundServerGone), QStringLiteral("voiceScrollSoundServerGone")},
  };
  const auto key = keys.constFind(reason);
  // Unknown reasons are shown as they are, and known ones are translated.
  return key == keys.constEnd() ? reason : tr_(*key);
}

void SpeechRecognizerService::_checkStartable(const QString& modelPath) const {
  // The checks run in this order, so a busy service reports busy even when the model is missing.
  if (_isBusy()) fail(QString::fromLatin1(MicrophoneReasons::busy));
  if (!_models->model(modelPath)) fail(QStringLiteral("Model is not exist: ") + modelPath);
  if (!recorder()) fail(QString::fromLatin1(MicrophoneReasons::noInputDevice));
}

QCoro::Task<> SpeechRecognizerService::stop() {
  // The run goes before the microphone stops, so its loop ends before the stream does.
  _run.reset();  // its loop ends and its recognizer goes
  co_await _microphone->stop(microphoneLimit);
}

void SpeechRecognizerService::_endRun() {
  _run.reset();
  // Not awaited: callers of `_endRun` are not coroutines.
  spawn(_microphone->stop(microphoneLimit));
}

// --- recognition runs

// The public calls that take callbacks are plain functions: the callbacks are made before the
// coroutine starts, which this compiler needs for its parameters to be counted right.
QCoro::Task<> SpeechRecognizerService::startScript(QString modelPath, QMap<int, QString> window, OnRecognized onRecognized,
                                                   RecognitionTuning tuning) {
  return _startScript(std::move(modelPath), std::move(window), std::move(onRecognized), tuning);
}
QCoro::Task<> SpeechRecognizerService::startAudio(QString modelPath, std::function<void(const QString&)> onText) {
  return _startAudio(std::move(modelPath), std::move(onText));
}
QCoro::Task<> SpeechRecognizerService::fetchVoiceLanguages(Json body, std::function<void(const QString&)> onError,
                                                           std::function<void(const QList<VoiceLanguage>&)> onSuccess) {
  return _fetchVoiceLanguages(std::move(body), std::move(onError), std::move(onSuccess));
}
QCoro::Task<bool> SpeechRecognizerService::downloadVoiceLanguage(Json body, QString modelId,
                                                                 std::function<void(const QString&)> onError,
                                                                 std::function<void(const QString&)> onProgress,
                                                                 DownloadCancel* cancel) {
  return _downloadVoiceLanguage(std::move(body), std::move(modelId), std::move(onError), std::move(onProgress),
                                QPointer<DownloadCancel>(cancel));
}

QCoro::Task<> SpeechRecognizerService::_startScript(QString modelPath, QMap<int, QString> window, OnRecognized onRecognized,
                                                    RecognitionTuning tuning) {
  _checkStartable(modelPath);
  auto run = std::make_unique<ScriptRun>(_engine.get(), _vosk, _models->model(modelPath), _runLog(),
                                         _models->language(modelPath), window, tuning, std::move(onRecognized));
  connect(run.get(), &ScriptRun::result, this, &SpeechRecognizerService::scriptResult);
  QPointer<SpeechRecognizerService> self(this);
  std::unique_ptr<RecognitionRun> listening = std::move(run);  // converted before the call, for this compiler
  co_await _listen(std::move(listening));
  // `window.size()` is the number of script lines handed to the run.
  if (self) _logDebug(QStringLiteral("Listening to %1 lines").arg(window.size()));
}

QCoro::Task<> SpeechRecognizerService::_startAudio(QString modelPath, std::function<void(const QString&)> onText) {
  _checkStartable(modelPath);
  auto run = std::make_unique<FreeRun>(_engine.get(), _vosk, _models->model(modelPath), _runLog(), std::move(onText));
  connect(run.get(), &FreeRun::streamEnded, this, &SpeechRecognizerService::audioStreamEnded);
  std::unique_ptr<RecognitionRun> listening = std::move(run);
  co_await _listen(std::move(listening));
}

QCoro::Task<> SpeechRecognizerService::_listen(std::unique_ptr<RecognitionRun> run) {
  // The run is current from the start, so that a stop meanwhile finds it and wins.
  QPointer<RecognitionRun> current = run.get();
  // A `stop` during `prepare` or the microphone start resets `_run`, which destroys the run and
  // nulls `current`.
  _run = std::move(run);
  QPointer<SpeechRecognizerService> self(this);
  QString failure;
  try {
    co_await current->prepare();
    // The microphone starts only if the run survived `prepare`.
    if (current) co_await _microphone->start(microphoneLimit);
  } catch (const std::exception& e) {
    failure = QString::fromUtf8(e.what());
  }
  if (!self) fail(QStringLiteral("The speech recognizer has closed"));
  if (!current) fail(QStringLiteral("The recognition was stopped while the microphone started"));
  if (!failure.isEmpty()) {
    // `_run` is cleared only if it still holds this run, so a newer run is left alone.
    if (_run.get() == current) _run.reset();
    fail(failure);
  }
  // The loop is spawned and not awaited, so the start call returns once listening has begun.
  spawn(_follow(current));
}

// An error that ends a run's loop takes the microphone with it, so nothing records unheard.
QCoro::Task<> SpeechRecognizerService::_follow(QPointer<RecognitionRun> run) {
  QPointer<SpeechRecognizerService> self(this);
  try {
    co_await run->loop(_loopStartDelayMs);
  } catch (...) {
    // The run is ended only if it is still the current one, so a newer run keeps the microphone.
    if (self && run && _run.get() == run) _endRun();
    throw;  // reported as an unhandled asynchronous error
  }
  // The stream ended by itself and its last chunks were heard.
  if (self && run && _run.get() == run) _run.reset();
}
