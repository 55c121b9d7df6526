#include "qt_network_transport.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkInterface>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QPromise>
#include <QSaveFile>
#include <QThreadPool>
#include <QTimer>
#include <memory>
#include <optional>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorosignal.h>
#include <stdexcept>
#include "core/app_context.h"
#include "core/utils/download_cancel.h"
#include "translations/app_translations.h"

namespace {

[[noreturn]] void fail(const QString& message) { throw std::runtime_error(toStd(message)); }

void logDebug(const QString& message) {
  CoreLog::d(message);
}

// The request for url, or none when the key must not go there. The key is never logged.
std::optional<QNetworkRequest> makeRequest(const ApiHelper::Config& config, const QUrl& url, const QByteArray& contentType) {
  if (config.apiUrl.isEmpty()) {
    logDebug(QStringLiteral("[API] No web service is set in this build: nothing was sent"));
    return std::nullopt;
  }
  if (!ApiHelper::mayCarryKey(url)) {
    logDebug(QStringLiteral("[API] Refused to send the key to a non-secure address: ") +
             url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery));
    return std::nullopt;
  }
  QNetworkRequest request(url);
  request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
  request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Kestrivane/") + AppContext::current().version());
  request.setRawHeader(config.apiKeyName.toUtf8(), config.apiKey.toUtf8());
  // A redirect would hand the key header to whichever address the answer names.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  return request;
}

// The service's own failure text, when the answer carries one.
std::optional<QString> errorMessageOf(const Json& body) {
  if (!body.is_object()) return std::nullopt;
  const auto it = body.find("errorMessage");
  if (it == body.end() || it->is_null()) return std::nullopt;
  return it->is_string() ? fromStd(it->get<std::string>()) : dumpJson(*it);
}

// The call resumes inside the reply's finished signal, where deleting it is unsafe, so the manager
// and its reply go later. A call dropped half-way must not signal into its gone frame: its reply is
// cut off from every receiver first.
struct LaterDeleter {
  void operator()(QNetworkAccessManager* manager) const {
    for (QNetworkReply* reply : manager->findChildren<QNetworkReply*>()) {
      reply->disconnect();
      if (!reply->isFinished()) reply->abort();
    }
    manager->deleteLater();
  }
};
using ManagerPtr = std::unique_ptr<QNetworkAccessManager, LaterDeleter>;

// The bytes into the file on the pool, whole or not at all; the error text, empty when written.
QFuture<QString> writeFile(QThreadPool* pool, QByteArray bytes, QString path) {
  auto promise = std::make_shared<QPromise<QString>>();
  QFuture<QString> future = promise->future();
  promise->start();
  pool->start([promise, bytes = std::move(bytes), path = std::move(path)] {
    QSaveFile file(path);
    const bool written = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
    promise->addResult(written ? QString() : file.errorString());
    promise->finish();
  });
  return future;
}

Json parseObject(const QByteArray& bytes) {
  try {
    Json body = parseJson(bytes.toStdString());
    if (body.is_object()) return body;
  } catch (const std::exception&) {
  }
  return Json();  // null: not an object
}

}  // namespace

QCoro::Task<ApiResponse> QtNetworkTransport::post(const ApiHelper& api, QString endpoint, Json body,
                                                  std::chrono::milliseconds timeout) {
  const ApiHelper::Config config = api.config();
  const QUrl url(config.apiUrl + endpoint);
  auto request = makeRequest(config, url, "application/json; charset=utf-8");
  if (!request) fail(tr_(QStringLiteral("apiMessageConnectionError")));
  request->setRawHeader("Accept", "application/json");

  // One manager per call, owned by this frame (the reply is its child): nothing outside can pull
  // the reply away, and each call has its own connection.
  ManagerPtr manager(new QNetworkAccessManager);
  QNetworkReply* reply = manager->post(*request, QByteArray::fromStdString(dumpJsonStd(body)));
  QTimer timer;
  timer.setSingleShot(true);
  QObject::connect(&timer, &QTimer::timeout, reply, &QNetworkReply::abort);
  timer.start(timeout);
  if (!reply->isFinished()) co_await qCoro(reply, &QNetworkReply::finished);
  timer.stop();

  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  if (!status.isValid()) fail(tr_(QStringLiteral("apiMessageConnectionError")));
  const int code = status.toInt();
  const Json answer = parseObject(reply->readAll());
  const std::optional<QString> message = errorMessageOf(answer);
  const QString withMessage = message ? QStringLiteral(": ") + *message : QString();
  if (code >= 500 && code <= 599) fail(tr_(QStringLiteral("apiMessageServerError")));
  if (code == 404) fail(tr_(QStringLiteral("apiMessageServerUnreachable")));
  if (code == 401) fail(tr_(QStringLiteral("apiMessageUnauthorized")) + withMessage);
  if (code < 200 || code > 299) fail(tr_(QStringLiteral("apiMessageError")) + QLatin1Char(' ') + QString::number(code) + withMessage);
  if (message) fail(tr_(QStringLiteral("apiMessageError")) + withMessage);
  // A success whose body is not a JSON object is the server's fault, not the caller's.
  if (!answer.is_object()) fail(tr_(QStringLiteral("apiMessageServerError")));
  co_return ApiResponse{code, answer};
}

QCoro::Task<bool> QtNetworkTransport::download(const ApiHelper& api, Json body, std::function<void(const QString&)> onError,
                                               std::function<void(const QString&)> onProgress, QString filePath,
                                               DownloadCancel* cancelToken) {
  // Everything of the helper is read before the first wait: the caller's helper may go meanwhile.
  const ApiHelper::Config config = api.config();
  const std::chrono::milliseconds connectTimeout = api.connectTimeout(), idle = api.idleTimeout();
  QThreadPool* const fileWorker = api.fileWorker();
  const QPointer<DownloadCancel> cancel(cancelToken);
  auto cancelled = [&cancel] { return cancel && cancel->isCancelled(); };
  const QUrl url(config.apiUrl + QStringLiteral("SpeechRecognizer/GetModel"));
  auto request = makeRequest(config, url, "application/json");
  if (!request) {
    onError(tr_(QStringLiteral("apiMessageConnectionError")));
    co_return false;
  }
  if (cancelled()) co_return false;

  ManagerPtr manager(new QNetworkAccessManager);
  QNetworkReply* reply = manager->post(*request, QByteArray::fromStdString(dumpJsonStd(body)));
  // One timer: the connection's limit until the answer's headers are in, then the longest silence
  // between two pieces of it. Either ends the transfer as a connection failure.
  bool timedOut = false;
  QTimer quiet;
  quiet.setSingleShot(true);
  QObject::connect(&quiet, &QTimer::timeout, reply, [&timedOut, r = reply] {
    timedOut = true;
    r->abort();
  });
  QObject::connect(reply, &QNetworkReply::metaDataChanged, &quiet, [&quiet, idle] { quiet.start(idle); });
  // Only an announced length counts: at the end Qt also reports the received size as the total.
  QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [&onProgress, &quiet, idle, reply](qint64 received, qint64) {
    quiet.start(idle);
    const qint64 total = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
    if (total > 0 && onProgress) onProgress(QString::number(qRound64(double(received) / double(total) * 100.0)));
  });
  if (cancel) QObject::connect(cancel, &DownloadCancel::cancelled, reply, &QNetworkReply::abort);
  quiet.start(connectTimeout);
  if (!reply->isFinished()) co_await qCoro(reply, &QNetworkReply::finished);
  quiet.stop();

  if (cancelled()) co_return false;
  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  if (timedOut) {
    onError(tr_(QStringLiteral("apiMessageConnectionError")));
    co_return false;
  }
  if (status.isValid() && status.toInt() != 200) {
    const QString reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    onError(QStringLiteral("Exception: %1 - %2").arg(status.toInt()).arg(reason));
    co_return false;
  }
  if (reply->error() != QNetworkReply::NoError) {
    onError(reply->errorString());
    co_return false;
  }
  QByteArray bytes = reply->readAll();
  manager.reset();
  // Written whole or not at all, so a failure never leaves a cut-off model behind.
  QThreadPool* pool = fileWorker ? fileWorker : QThreadPool::globalInstance();
  QFuture<QString> writing = writeFile(pool, std::move(bytes), filePath);
  const QString failure = co_await writing;
  if (cancelled()) {
    QFile::remove(filePath);
    co_return false;
  }
  if (!failure.isEmpty()) {
    onError(QStringLiteral("Exception: ") + failure);
    co_return false;
  }
  co_return true;
}

void QtNetworkTransport::fetch(const QUrl& url, QObject* context, std::function<void(const QByteArray&)> done) {
  // The manager lives as long as the context, and its reply with it.
  auto* network = new QNetworkAccessManager(context);
  QNetworkReply* reply = network->get(QNetworkRequest(url));
  QObject::connect(reply, &QNetworkReply::finished, context, [reply, network, done = std::move(done)] {
    const QByteArray bytes = reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray();
    network->deleteLater();
    if (!bytes.isEmpty() && done) done(bytes);
  });
}

QList<NetworkInterfaceFacts> QtNetworkTransport::interfaces() {
  QList<NetworkInterfaceFacts> list;
  for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces()) {
    NetworkInterfaceFacts facts;
    facts.name = iface.name();
    facts.wireless = iface.type() == QNetworkInterface::Wifi;
    facts.wired = iface.type() == QNetworkInterface::Ethernet;
    const auto flags = iface.flags();
    facts.usable = flags.testFlag(QNetworkInterface::IsUp) && flags.testFlag(QNetworkInterface::IsRunning) &&
                   !flags.testFlag(QNetworkInterface::IsLoopBack);
    for (const QNetworkAddressEntry& entry : iface.addressEntries()) facts.addresses.append(entry.ip().toString());
    list.append(facts);
  }
  return list;
}

NetworkTransport* kestrivaneNetworkTransport() {
  static QtNetworkTransport transport;
  return &transport;
}
