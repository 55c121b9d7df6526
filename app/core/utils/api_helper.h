#pragma once
// The client of the vendor web service: JSON calls answered through two callbacks, and downloads.
// The transfers themselves are the network module's (see NetworkTransport).
#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>
#include <qcoro/qcorotask.h>
#include "app_export.h"
#include "core/async.h"
#include "core/json_util.h"

struct ApiResponse {
  int statusCode = 0;
  Json body;  // always a JSON object
};

class DownloadCancel;
class QThreadPool;

class APP_EXPORT ApiHelper {
 public:
  struct Config {
    QString apiUrl;  // ends with "/api/v1/"
    QString apiKey;
    QString apiKeyName = QStringLiteral("ApiKey");
  };
  static constexpr std::chrono::milliseconds defaultTimeout{60'000};
  static constexpr std::chrono::milliseconds startupCheckTimeout{8'000};
  // A download that receives nothing for this long once its answer has begun ends as a failure.
  static constexpr std::chrono::milliseconds defaultIdleTimeout{30'000};

  ApiHelper();  // address and key of the running profile; none when it is not set
  explicit ApiHelper(Config config);
  // Whether the build names a web service at all.
  bool hasService() const { return !_config.apiUrl.isEmpty(); }

  // Exactly one callback runs and its result is the answer; onError gets an already translated
  // message, also when onSuccess itself throws. Never throws (unless onError does).
  template <typename T>
  QCoro::Task<T> call(Json body, std::function<T(const QString& error)> onError, QString endpoint,
                      std::function<T(const ApiResponse& response)> onSuccess,
                      std::chrono::milliseconds timeout = defaultTimeout) const {
    QString failure;
    try {
      const ApiResponse response = co_await _post(std::move(body), std::move(endpoint), timeout);
      co_return onSuccess(response);
    } catch (...) {
      failure = currentExceptionText();
    }
    co_return onError(failure);
  }

  // Streams the speech model of body to filePath: true once written (replacing any file there);
  // otherwise false, with the file left as it was. Progress is the percentage as "0".."100". A
  // cancel ends it at once without calling onError.
  QCoro::Task<bool> download(Json body, std::function<void(const QString& error)> onError,
                             std::function<void(const QString& percent)> onProgress, QString filePath,
                             DownloadCancel* cancel = nullptr) const;

  // While connecting, until the answer's headers are in.
  void setConnectTimeout(std::chrono::milliseconds timeout) { _connectTimeout = timeout; }
  // Afterwards, the longest wait for the next piece of the answer.
  void setIdleTimeout(std::chrono::milliseconds timeout) { _idleTimeout = timeout; }
  // Where the downloaded file is written, off the event loop; the global pool when none is given.
  void setFileWorker(QThreadPool* pool) { _fileWorker = pool; }

  // The key is only ever sent over https, or to this machine (loopback) for development and tests.
  static bool mayCarryKey(const QUrl& url);

  const Config& config() const { return _config; }
  std::chrono::milliseconds connectTimeout() const { return _connectTimeout; }
  std::chrono::milliseconds idleTimeout() const { return _idleTimeout; }
  QThreadPool* fileWorker() const { return _fileWorker; }

 private:
  QCoro::Task<ApiResponse> _post(Json body, QString endpoint, std::chrono::milliseconds timeout) const;
  Config _config;
  std::chrono::milliseconds _connectTimeout = defaultTimeout;
  std::chrono::milliseconds _idleTimeout = defaultIdleTimeout;
  QThreadPool* _fileWorker = nullptr;
};
