/*
 * Installs one voice language in stages: it downloads the archive into a fresh file in the store's
 * base folder, unpacks it on the engine's thread into a fresh staging folder, runs the injected
 * check on that folder, and finally swaps the folder into the language's place. After every await
 * the coroutine tests a weak copy of `_alive` first, so it returns false without touching members
 * if the installer was destroyed meanwhile. Failures and cancels discard the download file and the
 * staging folder. The model cache is told to drop models under folders that go away and, on
 * success, to move the checked model to its new path.
 */
#include "services/speech_recognizer/voice_language_installer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include "core/utils/download_cancel.h"
#include "globals/models/voice_language.h"
#include "services/speech_recognizer/background_job.h"
#include "services/speech_recognizer/speech_model_cache.h"
#include "services/speech_recognizer/voice_language_archive.h"
#include "services/speech_recognizer/voice_language_store.h"

namespace {
// Same text as `SpeechRecognizerService::invalidLanguageMessage`.
QString invalidLanguageMessage(const QString& reason) {
  return QStringLiteral("The downloaded Voice Language is not valid, please try downloading it again: ") + reason;
}
// A null pointer, meaning no cancel object was given or it has been destroyed, counts as not
// cancelled.
bool isCancelled(const QPointer<DownloadCancel>& cancel) { return cancel && cancel->isCancelled(); }

// Removes what a download left on the engine's thread; an empty name is nothing to remove.
QCoro::Task<> discard(SpeechEngineThread* engine, const QString& file, const QString& folder) {
  // The paths are captured by value, so the job stays valid after `discard` returns and runs later
  // on the engine's thread.
  std::function<void()> job = [file, folder] {
    if (!file.isEmpty()) QFile::remove(file);
    if (!folder.isEmpty()) QDir(folder).removeRecursively();
  };
  return engine->run<void>(std::move(job));
}
}  // namespace

VoiceLanguageInstaller::VoiceLanguageInstaller(VoiceLanguageStore* store, SpeechModelCache* models,
                                               SpeechEngineThread* engine, Check check)
    : _store(store), _models(models), _engine(engine), _check(std::move(check)),
      _sizeLimit(VoiceLanguageArchive::defaultSizeLimit) {}

VoiceLanguageInstaller::~VoiceLanguageInstaller() = default;

// With no config set, a default-constructed `ApiHelper` is used, which the header describes as the
// running profile's service.
ApiHelper VoiceLanguageInstaller::api() const { return _apiConfig ? ApiHelper(*_apiConfig) : ApiHelper(); }

QCoro::Task<bool> VoiceLanguageInstaller::install(Json body, QString modelId, Text onError, Text onProgress,
                                                  QPointer<DownloadCancel> cancel) {
  const std::optional<QString> language = VoiceLanguage::languageOfModelId(modelId);
  // An id that does not have the voice-language form yields no language and no target folder, so
  // it is refused before anything is downloaded.
  if (!language || !_store->isOpen()) {
    onError(QStringLiteral("Exception: Invalid Voice Language: ") + modelId);
    co_return false;
  }
  // The weak copy is taken before the first suspension. If the installer is destroyed while this
  // coroutine waits, `expired()` turns true.
  std::weak_ptr<char> alive = _alive;
  body["modelId"] = toStd(modelId);
  const QString download = _store->newDownloadFile();
  // Both names carry a fresh UUID, so two installs never share a file or folder.
  const QString staging = _store->newStagingFolder();
  const QString target = _store->folderOf(modelId);
  const QString nothing;  // arguments are named: this compiler destroys some temporaries of a co_await twice

  ApiHelper api = this->api();
  api.setIdleTimeout(_idleTimeout);
  api.setFileWorker(_engine->pool());
  Text reportError = onError, reportProgress = onProgress;
  QString file = download;
  const bool downloaded = co_await api.download(std::move(body), std::move(reportError), std::move(reportProgress),
                                                std::move(file), cancel.data());
  // A destroyed installer leaves the download file behind. Its `temp-srsmodel-` prefix lets
  // `removeLeftovers` clear it at the next start.
  if (alive.expired()) co_return false;
  // A cancel returns false without calling `onError`, as the header promises.
  if (!downloaded || isCancelled(cancel)) {
    co_await discard(_engine, download, nothing);
    co_return false;
  }

  QString failure;
  try {
    // The limit is copied into a local, so the job on the engine's thread never reads the member.
    const qint64 limit = _sizeLimit;
    std::function<void()> unpack = [download, staging, limit] { VoiceLanguageArchive::extract(download, staging, limit); };
    co_await _engine->run<void>(std::move(unpack));
  } catch (const std::exception& e) {
    failure = QString::fromUtf8(e.what());
  }
  if (alive.expired()) co_return false;
  // The archive is no longer needed whether unpacking worked or not, so it goes first.
  co_await discard(_engine, download, nothing);
  if (!failure.isEmpty() || isCancelled(cancel)) {
    co_await discard(_engine, nothing, staging);
    if (!failure.isEmpty()) onError(failure);
    co_return false;
  }

  // In the service, `_check` is `_validateFolder`, which loads the staged model into the cache and
  // runs a test recognition.
  const std::optional<QString> invalid = co_await _check(staging, *language);
  if (alive.expired()) co_return false;
  if (invalid || isCancelled(cancel)) {
    // The check may have loaded the staged model. It is dropped so that the cache keeps nothing
    // whose files are about to be removed.
    _models->dropUnder(staging);
    co_await discard(_engine, nothing, staging);
    if (invalid) onError(invalidLanguageMessage(*invalid));
    co_return false;
  }

  // The old copy's files are about to be replaced, so any model cached from them is dropped before
  // the swap.
  _models->dropUnder(target);
  const bool placed = co_await _putInPlace(staging, target);
  if (alive.expired()) co_return false;
  if (!placed) {
    _models->dropUnder(staging);
    co_await discard(_engine, nothing, staging);
    onError(QStringLiteral("Exception: Unable to put the Voice Language in place"));
    co_return false;
  }
  // The checked model is in memory already: the same files under their new name.
  _models->move(QDir(staging).filePath(QStringLiteral("model")), QDir(target).filePath(QStringLiteral("model")));
  co_return true;
}

// The old copy goes aside first, so a failed rename keeps it.
QCoro::Task<bool> VoiceLanguageInstaller::_putInPlace(QString staging, QString target) {
  // The aside name derives from the staging name. For example, base `/d/.app_srs` gives staging
  // `/d/.app_srs-staging-<uuid>` and aside `/d/.app_srs-staging-<uuid>-old`, which still matches
  // the `-staging-*` pattern that `removeLeftovers` clears after a crash.
  const QString aside = staging + QStringLiteral("-old");
  std::function<bool()> swap = [staging, target, aside] {
    const bool hadOld = QFileInfo::exists(target);
    // If the old copy was moved aside but staging could not be renamed, `target` no longer exists
    // and the aside copy is renamed back. If the first rename failed, `target` still exists and
    // nothing is restored.
    if ((hadOld && !QDir().rename(target, aside)) || !QDir().rename(staging, target)) {
      if (hadOld && !QFileInfo::exists(target)) QDir().rename(aside, target);
      return false;
    }
    // The old copy is removed only after the new one is in place.
    if (hadOld) QDir(aside).removeRecursively();
    return true;
  };
  co_return co_await _engine->run<bool>(std::move(swap));
}
