#pragma once
// The network module's HTTP calls, downloads and interface list, with Qt Network.
#include <QtGlobal>
#include "core/utils/network_transport.h"

class QtNetworkTransport : public NetworkTransport {
 public:
  QCoro::Task<ApiResponse> post(const ApiHelper& api, QString endpoint, Json body, std::chrono::milliseconds timeout) override;
  QCoro::Task<bool> download(const ApiHelper& api, Json body, std::function<void(const QString& error)> onError,
                             std::function<void(const QString& percent)> onProgress, QString filePath,
                             DownloadCancel* cancel) override;
  void fetch(const QUrl& url, QObject* context, std::function<void(const QByteArray& bytes)> done) override;
  QList<NetworkInterfaceFacts> interfaces() override;
};

// What the application resolves in the module.
extern "C" Q_DECL_EXPORT NetworkTransport* kestrivaneNetworkTransport();
