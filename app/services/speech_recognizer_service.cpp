#include "services/speech_recognizer_service.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <algorithm>
#include <cmath>
#include <qcoro/qcorosignal.h>
#include <stdexcept>
#include "core/app_context.h"
#include "core/async.h"
#include "core/service_registry.h"
#include "globals/controllers/app_logger.h"
#include "globals/controllers/app_profile.h"
#include "globals/controllers/global_controller.h"
#include "services/speech_recognizer/background_job.h"
#include "services/speech_recognizer/chunk_queue.h"
#include "services/speech_recognizer/qt_audio_recorder.h"
#include "services/speech_recognizer/script_tokenizer.h"
#include "services/speech_recognizer/voice_language_archive.h"
#include "translations/app_translations.h"
#include "vosk_bridge.h"

namespace {
using ModelPtr = std::shared_ptr<const VoskBridgeModel>;
using RecognizerPtr = std::shared_ptr<VoskBridgeRecognizer>;

[[noreturn]] void fail(const QString& message) { throw std::runtime_error(toStd(message)); }

const QString downloadPrefix = QStringLiteral("temp-srsmodel-");
const QString stagingInfix = QStringLiteral("-staging-");

QString cleanPath(const QString& path) { return QDir::cleanPath(path); }
bool isUnder(const QString& path, const QString& folder) {
  return path == folder || path.startsWith(folder + QLatin1Char('/'));
}

// The text of an engine answer: "partial" when not empty, replaced by a non-empty "text".
QString textOf(const QString& answer) {
  const Json json = parseJson(answer);
  if (!json.is_object()) fail(QStringLiteral("The speech engine's answer is not a JSON object"));
  QString text;
  const auto partial = json.find("partial");
  if (partial != json.end() && partial->is_string() && !partial->get<std::string>().empty())
    text = fromStd(partial->get<std::string>());
  const auto full = json.find("text");
  if (full != json.end() && full->is_string() && !full->get<std::string>().empty()) text = fromStd(full->get<std::string>());
  return text;
}

// No words ahead: a recognizer without grammar (an empty one would hear nothing at all).
// Temporaries are kept out of co_await expressions: this compiler destroys some of them twice.
std::optional<QStringList> grammarOf(const ScriptMatchState& state) {
  const QStringList& words = state.grammarWords();
  return words.isEmpty() ? std::nullopt : std::optional<QStringList>(words);
}

std::optional<QString> because(const QString& reason) { return reason; }

// One chunk into the recognizer: the utterance when it completed, else the words so far.
std::function<QString()> feedJob(RecognizerPtr recognizer, QByteArray pcm) {
  return [recognizer = std::move(recognizer), pcm = std::move(pcm)] {
    return recognizer->acceptWaveformBytes(pcm) ? recognizer->getResult() : recognizer->getPartialResult();
  };
}

int peakOf(const QByteArray& pcm) {
  int peak = 0;
  const auto* samples = reinterpret_cast<const qint16*>(pcm.constData());
  for (qsizetype i = 0; i < pcm.size() / 2; ++i) peak = std::max(peak, std::abs(int(samples[i])));
  return peak;
}
}  // namespace

struct SpeechRecognizerService::LoadedModel {
  QString language;
  ModelPtr model;  // null while it loads
  QFuture<ModelPtr> loading;
};

struct SpeechRecognizerService::ScriptRun {
  explicit ScriptRun(const QString& language) : tokenizer(language), state(tokenizer) {}
  QString modelPath;
  ScriptTokenizer tokenizer;  // the number speller of this run's language
  ScriptMatchState state;
  RecognitionTuning tuning;
  OnRecognized onRecognized;
  RecognizerPtr recognizer;
};

SpeechRecognizerService::SpeechRecognizerService(AppLogger* logger, QObject* parent)
    : QObject(parent),
      _logger(logger),
      _engine(std::make_unique<SpeechEngineThread>()),
      _sizeLimit(VoiceLanguageArchive::defaultSizeLimit) {
  _levelTimer.setInterval(500);
  connect(&_levelTimer, &QTimer::timeout, this, [this] {
    const double level = _levelPeak > 0 ? 20.0 * std::log10(_levelPeak / 32768.0) : -160.0;
    _levelPeak = 0;
    Q_EMIT amplitudeChanged(level);
  });
}

SpeechRecognizerService::~SpeechRecognizerService() {
  ++_runId;
  if (_recorder) _recorder->disconnect(this);
  _engine.reset();  // waits for the engine's current job
}

void SpeechRecognizerService::_logDebug(const QString& message) const {
  if (_logger) _logger->d(QStringLiteral("[SRS] ") + message);
}
void SpeechRecognizerService::_logError(const QString& message) const {
  if (_logger) _logger->e(QStringLiteral("[SRS] ") + message);
}

void SpeechRecognizerService::setRecorder(std::unique_ptr<AudioRecorder> recorder) {
  if (_recorder) _recorder->disconnect(this);
  _recorder = std::move(recorder);
  if (!_recorder) return;
  connect(_recorder.get(), &AudioRecorder::stateChanged, this, [this] { _onRecorderState(); });
  connect(_recorder.get(), &AudioRecorder::chunk, this, &SpeechRecognizerService::_onChunk);
  connect(_recorder.get(), &AudioRecorder::failed, this, [this](const QString& reason) {
    _logError(QStringLiteral("Microphone: ") + reason);
    if (!_queue) return;
    // The stream ended by itself: the run learns it, then its queue runs dry.
    if (_onStreamEnd) _onStreamEnd();
    _queue->close();
    _queue.reset();
  });
  _onRecorderState();
}

void SpeechRecognizerService::_onRecorderState() {
  const bool recording = _recorder && _recorder->state() == AudioRecorder::State::recording;
  const auto state = recording ? SpeechRecognizerActiveState::active : SpeechRecognizerActiveState::inactive;
  if (recording && !_levelTimer.isActive()) _levelTimer.start();
  if (!recording) _levelTimer.stop();
  if (state == _activeState) return;
  _activeState = state;
  Q_EMIT activeStateChanged(state);
}

void SpeechRecognizerService::_onChunk(const QByteArray& pcm) {
  _levelPeak = std::max(_levelPeak, peakOf(pcm));
  if (!_queue) return;
  // A chunk heard while muted is gone for good.
  if (_queueTakesMuted && _muted) return;
  _queue->push(pcm);
}

// --- start-up

// Plain steps of the start-up, kept out of the coroutine.
bool SpeechRecognizerService::_prepareFolders() {
  const QString title = GlobalController::hasAppProfile() ? GlobalController::appProfile().appTitle
                                                          : AppContext::current().appTitle();
  QString folderName = title.toLower();
  folderName.remove(QLatin1Char(' '));
  const QString name = QStringLiteral(".%1_srs").arg(folderName);
  _basePath = cleanPath(QDir(GlobalController::documentsFolder()).filePath(name));
  if (!QDir().mkpath(_basePath)) fail(QStringLiteral("Unable to create the Voice Language folder: ") + _basePath);

  bool settingsChanged = false;
  if (auto* global = ServiceRegistry::instance().tryFind<GlobalController>()) {
    const std::optional<QString> active = global->appSettings.voiceScroll.modelId;
    const QList<VoiceLanguage> downloaded = getVoiceLanguages();
    const bool present = active && std::any_of(downloaded.cbegin(), downloaded.cend(),
                                               [&active](const VoiceLanguage& l) { return l.modelId == *active; });
    if (active && !present) {
      global->appSettings.voiceScroll.modelId.reset();
      settingsChanged = true;
    }
  }

  // Leftovers of downloads and unpacking that a crash interrupted.
  const QFileInfoList files = QDir(_basePath).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
  for (const QFileInfo& file : files)
    if (file.completeBaseName().startsWith(downloadPrefix)) QFile::remove(file.absoluteFilePath());
  const QFileInfo base(_basePath);
  const QFileInfoList stale = base.dir().entryInfoList({base.fileName() + stagingInfix + QLatin1Char('*')},
                                                       QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
  for (const QFileInfo& folder : stale) QDir(folder.absoluteFilePath()).removeRecursively();
  return settingsChanged;
}

QCoro::Task<> SpeechRecognizerService::initialize() {
  if (_prepareFolders()) {
    if (auto* global = ServiceRegistry::instance().tryFind<GlobalController>()) co_await global->persistAppSettings();
  }

  if (!_recorder) setRecorder(std::make_unique<QtAudioRecorder>());

  try {
    _vosk = &VoskBridge::instance();
  } catch (const std::exception& e) {
    _unavailableReason = QString::fromUtf8(e.what());
    _logError(QStringLiteral("Voice scroll is unavailable: ") + _unavailableReason);
    throw;
  }
  _unavailableReason.clear();
  _logDebug(QStringLiteral("Speech engine ready: ") + VoskBridge::libraryPath());
}

QCoro::Task<> SpeechRecognizerService::deinitialize() {
  co_await stop();
  setRecorder(nullptr);
  _loadedModels.clear();  // the engine keeps the models themselves until the process ends
}

// --- voice languages

QList<VoiceLanguage> SpeechRecognizerService::getVoiceLanguages() const {
  QList<VoiceLanguage> languages;
  if (_basePath.isEmpty()) return languages;
  const QFileInfoList folders = QDir(_basePath).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
  for (const QFileInfo& folder : folders) {
    const QString name = folder.fileName();
    if (folder.isSymLink()) continue;
    const std::optional<QString> language = VoiceLanguage::languageOfModelId(name);
    if (!language) continue;
    languages.append({name, folder.absoluteFilePath(), *language});
  }
  std::sort(languages.begin(), languages.end(), [](const VoiceLanguage& a, const VoiceLanguage& b) { return a.modelId < b.modelId; });
  return languages;
}

QList<VoiceLanguage> SpeechRecognizerService::getVoiceLanguages(const Json& listResponse) const {
  if (!listResponse.is_array()) fail(QStringLiteral("The Voice Language list is not a list"));
  QList<VoiceLanguage> languages;
  for (const Json& item : listResponse) {
    if (!item.is_object()) fail(QStringLiteral("A Voice Language entry is not an object"));
    const auto modelId = item.find("modelId"), language = item.find("language"), version = item.find("version");
    if (modelId == item.end() || !modelId->is_string() || language == item.end() || !language->is_string() ||
        version == item.end() || !version->is_string())
      fail(QStringLiteral("A Voice Language entry lacks its modelId, language or version"));
    const QString id = fromStd(modelId->get<std::string>());
    const QString code = fromStd(language->get<std::string>());
    if (!VoiceLanguage::isCatalogued(code)) fail(QStringLiteral("Invalid language: ") + code);
    // The id becomes a folder name: it must have the one safe form and agree with its language.
    if (VoiceLanguage::languageOfModelId(id) != code) fail(QStringLiteral("Invalid Voice Language: ") + id);
    languages.append({id, std::nullopt, code});
  }
  std::sort(languages.begin(), languages.end(), [](const VoiceLanguage& a, const VoiceLanguage& b) { return a.modelId < b.modelId; });
  return languages;
}

QString SpeechRecognizerService::getVoiceLanguageFriendlyName(const std::optional<QString>& modelId) const {
  if (!modelId) return tr_(QStringLiteral("voiceScrollInactive"));
  const QString language = modelId->section(QLatin1Char('-'), 1, 1);
  const QString version = modelId->section(QLatin1Char('-'), -1);
  return VoiceLanguage::displayName(language) + QStringLiteral(" - (v") + version + QLatin1Char(')');
}

QCoro::Task<> SpeechRecognizerService::_fetchVoiceLanguages(Json body, std::function<void(const QString&)> onError,
                                                            std::function<void(const QList<VoiceLanguage>&)> onSuccess) {
  using Outcome = std::pair<QString, std::optional<QList<VoiceLanguage>>>;
  const ApiHelper api = _apiConfig ? ApiHelper(*_apiConfig) : ApiHelper();
  QPointer<SpeechRecognizerService> self(this);
  // Every argument is made before the call: this compiler miscounts converted coroutine arguments.
  std::function<Outcome(const QString&)> failed = [](const QString& error) { return Outcome{error, std::nullopt}; };
  std::function<Outcome(const ApiResponse&)> answered = [self](const ApiResponse& response) {
    if (!self) fail(QStringLiteral("The speech recognizer has closed"));
    const auto result = response.body.find("result");
    return Outcome{QString(), self->getVoiceLanguages(result == response.body.end() ? Json() : *result)};
  };
  QString endpoint = QStringLiteral("SpeechRecognizer/ListModel");
  const Outcome outcome = co_await api.call<Outcome>(std::move(body), std::move(failed), std::move(endpoint), std::move(answered));
  if (outcome.second) onSuccess(*outcome.second);
  else onError(outcome.first);
}

QString SpeechRecognizerService::invalidLanguageMessage(const QString& reason) {
  return QStringLiteral("The downloaded Voice Language is not valid, please try downloading it again: ") + reason;
}

QCoro::Task<bool> SpeechRecognizerService::_downloadVoiceLanguage(Json body, QString modelId,
                                                                 std::function<void(const QString&)> onError,
                                                                 std::function<void(const QString&)> onProgress) {
  const std::optional<QString> language = VoiceLanguage::languageOfModelId(modelId);
  if (!language || _basePath.isEmpty()) {
    onError(QStringLiteral("Exception: Invalid Voice Language: ") + modelId);
    co_return false;
  }
  QPointer<SpeechRecognizerService> self(this);
  body["modelId"] = toStd(modelId);
  const QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
  const QString download = QDir(_basePath).filePath(downloadPrefix + uuid);
  const QFileInfo base(_basePath);
  const QString staging = base.dir().filePath(base.fileName() + stagingInfix + uuid);
  const QString target = QDir(_basePath).filePath(modelId);

  const ApiHelper api = _apiConfig ? ApiHelper(*_apiConfig) : ApiHelper();
  std::function<void(const QString&)> reportError = onError, reportProgress = onProgress;
  QString file = download;
  const bool downloaded = co_await api.download(std::move(body), std::move(reportError), std::move(reportProgress), std::move(file));
  if (!downloaded) {
    QFile::remove(download);
    co_return false;
  }

  QString failure;
  try {
    const qint64 limit = _sizeLimit;
    std::function<void()> unpack = [download, staging, limit] { VoiceLanguageArchive::extract(download, staging, limit); };
    co_await runInPool<void>(QThreadPool::globalInstance(), std::move(unpack));
  } catch (const std::exception& e) {
    failure = QString::fromUtf8(e.what());
  }
  QFile::remove(download);
  if (!failure.isEmpty() || !self) {
    QDir(staging).removeRecursively();
    onError(failure);
    co_return false;
  }

  const std::optional<QString> invalid = co_await _validateFolder(staging, *language);
  if (!self) co_return false;
  if (invalid) {
    _dropModelsUnder(staging);
    QDir(staging).removeRecursively();
    onError(invalidLanguageMessage(*invalid));
    co_return false;
  }

  // Into place: the old copy goes aside first, so a failed rename keeps it.
  _dropModelsUnder(target);
  const QString aside = staging + QStringLiteral("-old");
  const bool hadOld = QFileInfo::exists(target);
  if ((hadOld && !QDir().rename(target, aside)) || !QDir().rename(staging, target)) {
    if (hadOld && !QFileInfo::exists(target)) QDir().rename(aside, target);
    _dropModelsUnder(staging);
    QDir(staging).removeRecursively();
    onError(QStringLiteral("Exception: Unable to put the Voice Language in place"));
    co_return false;
  }
  if (hadOld) QDir(aside).removeRecursively();
  // The checked model is in memory already; it is the same files under their new name.
  const QString stagedModel = cleanPath(QDir(staging).filePath(QStringLiteral("model")));
  if (auto entry = _loadedModels.take(stagedModel); entry && entry->model)
    _loadedModels.insert(cleanPath(QDir(target).filePath(QStringLiteral("model"))), entry);
  _logDebug(QStringLiteral("Voice Language downloaded: ") + modelId);
  co_return true;
}

QCoro::Task<std::optional<QString>> SpeechRecognizerService::validateVoiceLanguage(QString modelId) {
  const QList<VoiceLanguage> downloaded = getVoiceLanguages();
  const auto it = std::find_if(downloaded.cbegin(), downloaded.cend(), [&](const VoiceLanguage& l) { return l.modelId == modelId; });
  if (it == downloaded.cend()) co_return because(QStringLiteral("Exception: Unable to find the downloaded Voice Language files"));
  QPointer<SpeechRecognizerService> self(this);
  const std::optional<QString> invalid = co_await _validateFolder(*it->path, it->language);
  if (invalid && self) deleteVoiceLanguage(modelId);
  co_return invalid;
}

QCoro::Task<std::optional<QString>> SpeechRecognizerService::_validateFolder(QString folder, QString language) {
  const QString modelPath = QDir(folder).filePath(QStringLiteral("model"));
  QString failure;
  try {
    co_await createModel(modelPath, language);
  } catch (const std::exception& e) {
    failure = QString::fromUtf8(e.what());
  }
  if (!failure.isEmpty()) co_return because(failure);

  const QDir test(QDir(folder).filePath(QStringLiteral("test")));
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
  if (heard != expected) co_return because(QStringLiteral("Exception: Test Recognition does not match"));
  co_return std::nullopt;
}

void SpeechRecognizerService::deleteVoiceLanguage(const QString& modelId) {
  if (!VoiceLanguage::languageOfModelId(modelId) || _basePath.isEmpty()) {
    _logError(QStringLiteral("Refused to delete an invalid Voice Language: ") + modelId);
    return;
  }
  const QString folder = QDir(_basePath).filePath(modelId);
  _dropModelsUnder(folder);
  if (QFileInfo(folder).isDir()) QDir(folder).removeRecursively();
}

void SpeechRecognizerService::_dropModelsUnder(const QString& folder) {
  const QString root = cleanPath(folder);
  for (auto it = _loadedModels.begin(); it != _loadedModels.end();) {
    if (isUnder(it.key(), root)) it = _loadedModels.erase(it);
    else ++it;
  }
}

// --- models

QCoro::Task<> SpeechRecognizerService::createModel(QString modelPath, QString language) {
  if (!VoiceLanguage::isCatalogued(language)) fail(QStringLiteral("Invalid language: ") + language);
  if (!_vosk) fail(_unavailableReason);
  const QString path = cleanPath(modelPath);
  std::shared_ptr<LoadedModel> entry = _loadedModels.value(path);
  if (entry && entry->model) co_return;
  if (!entry) {
    entry = std::make_shared<LoadedModel>();
    entry->language = language;
    VoskBridge* vosk = _vosk;
    entry->loading = startInPool<ModelPtr>(_engine->pool(), [vosk, path] { return vosk->createModel(path); });
    _loadedModels.insert(path, entry);
    _logDebug(QStringLiteral("Loading model: ") + path);
  }
  QPointer<SpeechRecognizerService> self(this);
  QFuture<ModelPtr> loading = entry->loading;
  bool failed = false;
  ModelPtr model;
  try {
    model = co_await loading;
  } catch (...) {
    failed = true;
  }
  // A language deleted or downloaded again while its model loaded has left the cache meanwhile.
  if (self && _loadedModels.value(path) == entry) {
    if (failed) _loadedModels.remove(path);
    else entry->model = model;
  }
  if (failed) co_await loading;  // rethrows the engine's failure
}

bool SpeechRecognizerService::isModelLoaded(const QString& modelPath) const { return _model(modelPath) != nullptr; }

ModelPtr SpeechRecognizerService::_model(const QString& modelPath) const {
  const std::shared_ptr<LoadedModel> entry = _loadedModels.value(cleanPath(modelPath));
  return entry ? entry->model : nullptr;
}

QString SpeechRecognizerService::_languageOf(const QString& modelPath) const {
  const std::shared_ptr<LoadedModel> entry = _loadedModels.value(cleanPath(modelPath));
  return entry ? entry->language : QString();
}

QCoro::Task<QString> SpeechRecognizerService::recognizeData(QString modelPath, QByteArray pcm) {
  const ModelPtr model = _model(modelPath);
  if (!model) fail(QStringLiteral("Model is not exist: ") + modelPath);
  VoskBridge* vosk = _vosk;
  std::function<QString()> job = [vosk, model, pcm] {
    const std::unique_ptr<VoskBridgeRecognizer> recognizer = vosk->createRecognizer(model);
    recognizer->acceptWaveformBytes(pcm);
    return recognizer->getFinalResult();
  };
  const QString answer = co_await _engine->run<QString>(std::move(job));
  const Json json = parseJson(answer);
  if (!json.is_object()) fail(QStringLiteral("The speech engine's answer is not a JSON object"));
  const auto found = json.find("text");
  QString text;
  if (found != json.end() && found->is_string()) text = fromStd(found->get<std::string>());
  co_return text;
}

// Not a coroutine itself: this compiler mishandles an optional list as a coroutine parameter.
QCoro::Task<RecognizerPtr> SpeechRecognizerService::_newRecognizer(const QString& modelPath,
                                                                  const std::optional<QStringList>& grammar) {
  const ModelPtr model = _model(modelPath);
  if (!model) fail(QStringLiteral("Model is not exist: ") + modelPath);
  VoskBridge* vosk = _vosk;
  std::function<RecognizerPtr()> job = [vosk, model, grammar] { return RecognizerPtr(vosk->createRecognizer(model, grammar)); };
  return _engine->run<RecognizerPtr>(std::move(job));
}

// --- microphone

std::optional<QString> SpeechRecognizerService::checkInputDevices() {
  if (_activeState != SpeechRecognizerActiveState::inactive || _starting) return QStringLiteral("Recognizer is currently active");
  if (!_recorder) return QStringLiteral("Cannot detect any Audio Input Device");
  if (!_recorder->hasPermission()) return QStringLiteral("No Permission");
  if (!_recorder->supportsPcm16()) return QStringLiteral("PCM 16 bit Encoder is not supported");
  if (!_recorder->hasInputDevice()) return QStringLiteral("Cannot detect any Audio Input Device");
  return std::nullopt;
}

void SpeechRecognizerService::_checkStartable(const QString& modelPath) const {
  if (_activeState != SpeechRecognizerActiveState::inactive || _starting) fail(QStringLiteral("Recognizer is currently active"));
  if (!_model(modelPath)) fail(QStringLiteral("Model is not exist: ") + modelPath);
  if (!_recorder) fail(QStringLiteral("Cannot detect any Audio Input Device"));
}

QCoro::Task<> SpeechRecognizerService::_startRecording(int runId, bool consultMute, std::function<void()> onStreamEnd) {
  _queueTakesMuted = consultMute;
  _onStreamEnd = nullptr;
  QString failure;
  QMetaObject::Connection failed = connect(_recorder.get(), &AudioRecorder::failed, this,
                                           [&failure](const QString& reason) { failure = reason; });
  _recorder->start();
  QPointer<SpeechRecognizerService> self(this);
  int steps = 0;
  while (failure.isEmpty() && _activeState != SpeechRecognizerActiveState::active && steps++ < waitSteps) {
    co_await delay(waitStepMs);
    if (!self) co_return;
  }
  disconnect(failed);
  if (runId != _runId) fail(QStringLiteral("The recognition was stopped while the microphone started"));
  if (_activeState != SpeechRecognizerActiveState::active) {
    _cancelAudio();
    if (_recorder) _recorder->stop();
    fail(failure.isEmpty() ? QStringLiteral("The microphone did not start in time") : failure);
  }
  _onStreamEnd = std::move(onStreamEnd);
}

void SpeechRecognizerService::_cancelAudio() {
  ++_runId;
  _onStreamEnd = nullptr;
  if (_queue) {
    _queue->close();
    _queue.reset();
  }
}

QCoro::Task<> SpeechRecognizerService::stop() {
  _cancelAudio();
  if (_activeState != SpeechRecognizerActiveState::active || !_recorder) co_return;
  _recorder->stop();
  QPointer<SpeechRecognizerService> self(this);
  for (int steps = 0; _activeState != SpeechRecognizerActiveState::inactive; ++steps) {
    if (steps >= waitSteps) fail(QStringLiteral("The microphone did not stop in time"));
    co_await delay(waitStepMs);
    if (!self) co_return;
  }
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
                                                                 std::function<void(const QString&)> onProgress) {
  return _downloadVoiceLanguage(std::move(body), std::move(modelId), std::move(onError), std::move(onProgress));
}

QCoro::Task<> SpeechRecognizerService::_startScript(QString modelPath, QMap<int, QString> window, OnRecognized onRecognized,
                                                    RecognitionTuning tuning) {
  _checkStartable(modelPath);
  _starting = true;
  QPointer<SpeechRecognizerService> self(this);
  std::shared_ptr<ScriptRun> run;
  std::shared_ptr<ChunkQueue> queue;
  int runId = 0;
  try {
    run = std::make_shared<ScriptRun>(_languageOf(modelPath));
    run->modelPath = modelPath;
    run->onRecognized = std::move(onRecognized);
    run->tuning = tuning;
    run->state.prepare(window, run->tuning, QList<int>(), true);
    const std::optional<QStringList> grammar = grammarOf(run->state);
    run->recognizer = co_await _newRecognizer(modelPath, grammar);
    if (!self) co_return;
    runId = ++_runId;
    queue = std::make_shared<ChunkQueue>();
    _queue = queue;
    QPointer<SpeechRecognizerService> service(this);
    std::function<void()> onEnd = [service, runId] {
      if (service && service->_runId == runId) Q_EMIT service->scriptResult({false, true});
    };
    co_await _startRecording(runId, true, std::move(onEnd));
  } catch (...) {
    if (self) _starting = false;
    throw;
  }
  if (!self) co_return;
  _starting = false;
  _logDebug(QStringLiteral("Listening to %1 lines").arg(window.size()));
  spawn(_scriptLoop(runId, std::move(run), std::move(queue)));
}

QCoro::Task<QString> SpeechRecognizerService::_heard(int runId, RecognizerPtr recognizer, QByteArray pcm) {
  QPointer<SpeechRecognizerService> self(this);
  QString answer;
  QString engineError;
  try {
    std::function<QString()> feed = feedJob(std::move(recognizer), std::move(pcm));
    answer = co_await _engine->run<QString>(std::move(feed));
  } catch (const VoskEngineError& e) {
    engineError = QString::fromUtf8(e.what());
  }
  // A run stopped meanwhile has nobody to tell.
  if (!self || self->_runId != runId) co_return QString();
  if (!engineError.isEmpty()) {
    _logError(engineError);
    co_return QString();
  }
  co_return textOf(answer);
}

QCoro::Task<> SpeechRecognizerService::_scriptLoop(int runId, std::shared_ptr<ScriptRun> run,
                                                   std::shared_ptr<ChunkQueue> queue) {
  QPointer<SpeechRecognizerService> self(this);
  auto current = [&] { return self && self->_runId == runId; };
  co_await delay(_loopStartDelayMs);  // the first second of audio waits in the queue
  while (current()) {
    const std::optional<QByteArray> chunk = co_await queue->next();
    if (!chunk || !current()) co_return;
    RecognizerPtr recognizer = run->recognizer;
    QByteArray pcm = *chunk;
    const QString text = co_await _heard(runId, std::move(recognizer), std::move(pcm));
    if (!current()) co_return;
    if (text.isEmpty()) continue;

    const ScriptMatchState::Result result = run->state.process(text);
    if (!result.logLine.isEmpty()) _logDebug(result.logLine);
    if (result.outcome == ScriptMatchState::Outcome::notMatched) Q_EMIT scriptResult({false, false});
    if (result.outcome != ScriptMatchState::Outcome::matched) continue;

    Q_EMIT scriptResult({true, false});
    if (!current()) co_return;
    const RecognitionAnswer reply = run->onRecognized(run->state.windowTokens(), run->state.recognizedLines(), *run->state.position());
    if (!current()) co_return;
    run->state.prepare(reply.window, run->tuning, reply.recognizedLines, reply.reset);
    const std::optional<QStringList> grammar = grammarOf(run->state);
    RecognizerPtr next = co_await _newRecognizer(run->modelPath, grammar);
    if (!current()) co_return;
    run->recognizer = std::move(next);
  }
}

QCoro::Task<> SpeechRecognizerService::_startAudio(QString modelPath, std::function<void(const QString&)> onText) {
  _checkStartable(modelPath);
  _starting = true;
  QPointer<SpeechRecognizerService> self(this);
  RecognizerPtr recognizer;
  std::shared_ptr<ChunkQueue> queue;
  int runId = 0;
  try {
    const std::optional<QStringList> free;
    recognizer = co_await _newRecognizer(modelPath, free);
    if (!self) co_return;
    runId = ++_runId;
    queue = std::make_shared<ChunkQueue>();
    _queue = queue;
    QPointer<SpeechRecognizerService> service(this);
    std::function<void()> onEnd = [service, runId] {
      if (service && service->_runId == runId) Q_EMIT service->audioStreamEnded();
    };
    co_await _startRecording(runId, false, std::move(onEnd));
  } catch (...) {
    if (self) _starting = false;
    throw;
  }
  if (!self) co_return;
  _starting = false;
  spawn(_audioLoop(runId, std::move(recognizer), std::move(queue), std::move(onText)));
}

QCoro::Task<> SpeechRecognizerService::_audioLoop(int runId, RecognizerPtr recognizer, std::shared_ptr<ChunkQueue> queue,
                                                  std::function<void(const QString&)> onText) {
  QPointer<SpeechRecognizerService> self(this);
  auto current = [&] { return self && self->_runId == runId; };
  co_await delay(_loopStartDelayMs);
  while (current()) {
    const std::optional<QByteArray> chunk = co_await queue->next();
    if (!chunk || !current()) co_return;
    RecognizerPtr fed = recognizer;
    QByteArray pcm = *chunk;
    const QString text = co_await _heard(runId, std::move(fed), std::move(pcm));
    if (!current()) co_return;
    if (!text.isEmpty() && onText) onText(text);
  }
}
