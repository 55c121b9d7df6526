/*
 * Builds the web-service client from the running profile's address and key, or from a given
 * config, and hands each transfer to the network module when one is present. A post throws when
 * the module is absent, and call() turns that into onError; download instead reports through
 * onError and answers false. mayCarryKey accepts https with a host, and plain http only to
 * localhost or a loopback address.
 */
#include "core/utils/api_helper.h"

#include <stdexcept>
#include "core/app_context.h"
#include "core/utils/network_address.h"
#include "core/utils/network_transport.h"

ApiHelper::ApiHelper() {
  const AppContext& context = AppContext::current();
  _config = {context.apiUrl(), context.apiKey(), context.apiKeyName()};
}

ApiHelper::ApiHelper(Config config) : _config(std::move(config)) {}

bool ApiHelper::mayCarryKey(const QUrl& url) {
  if (!url.isValid() || url.host().isEmpty()) return false;
  const QString scheme = url.scheme().toLower();
  if (scheme == QLatin1String("https")) return true;
  if (scheme != QLatin1String("http")) return false;
  const QString host = url.host().toLower();
  return host == QLatin1String("localhost") || NetworkAddress::isLoopback(host);
}

QCoro::Task<ApiResponse> ApiHelper::_post(Json body, QString endpoint, std::chrono::milliseconds timeout) const {
  NetworkTransport* transport = NetworkTransport::module();
  if (!transport) throw std::runtime_error(toStd(NetworkTransport::unavailableText()));
  co_return co_await transport->post(*this, std::move(endpoint), std::move(body), timeout);
}

QCoro::Task<bool> ApiHelper::download(Json body, std::function<void(const QString&)> onError,
                                      std::function<void(const QString&)> onProgress, QString filePath,
                                      DownloadCancel* cancel) const {
  NetworkTransport* transport = NetworkTransport::module();
  if (!transport) {
    if (onError) onError(NetworkTransport::unavailableText());
    co_return false;
  }
  co_return co_await transport->download(*this, std::move(body), std::move(onError), std::move(onProgress),
                                         std::move(filePath), cancel);
}
