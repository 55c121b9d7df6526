#pragma once
// Downloads one voice language from the vendor, unpacks and checks it beside the base folder and
// only then puts it in place, replacing an older copy. The file work runs on the engine's thread.
// Whatever fails or is cancelled leaves nothing behind and the language as it was.
#include <QPointer>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include "core/json_util.h"
#include "core/utils/api_helper.h"

class DownloadCancel;
class SpeechEngineThread;
class SpeechModelCache;
class VoiceLanguageStore;

class VoiceLanguageInstaller {
 public:
  // The check of an unpacked language folder: none when valid, else the reason.
  using Check = std::function<QCoro::Task<std::optional<QString>>(QString folder, QString language)>;
  using Text = std::function<void(const QString&)>;
  VoiceLanguageInstaller(VoiceLanguageStore* store, SpeechModelCache* models, SpeechEngineThread* engine, Check check);
  ~VoiceLanguageInstaller();

  // True once the language is in place. Every failure goes to onError; a cancel ends it without one.
  QCoro::Task<bool> install(Json body, QString modelId, Text onError, Text onProgress, QPointer<DownloadCancel> cancel);

  // None: the running profile's service.
  void setApiConfig(std::optional<ApiHelper::Config> config) { _apiConfig = std::move(config); }
  ApiHelper api() const;
  bool hasService() const { return api().hasService(); }
  void setUnpackedSizeLimit(qint64 bytes) { _sizeLimit = bytes; }
  void setIdleTimeout(std::chrono::milliseconds timeout) { _idleTimeout = timeout; }

 private:
  QCoro::Task<bool> _putInPlace(QString staging, QString target);

  VoiceLanguageStore* _store;
  SpeechModelCache* _models;
  SpeechEngineThread* _engine;
  Check _check;
  std::optional<ApiHelper::Config> _apiConfig;
  qint64 _sizeLimit;
  std::chrono::milliseconds _idleTimeout = ApiHelper::defaultIdleTimeout;
  std::shared_ptr<char> _alive = std::make_shared<char>();
};
