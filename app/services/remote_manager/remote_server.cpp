/*
 * Gives the host a server built by the network module when that module opens. Otherwise it gives a
 * server that cannot start, so Host Mode reports the reason instead of failing elsewhere.
 */
#include "services/remote_manager/remote_server.h"

#include "core/utils/network_transport.h"
#include "services/remote_manager/remote_manager_service.h"
#include "services/remote_manager/remote_transport.h"

namespace {
// The host's side when the network module cannot be opened: every activation fails with the reason.
class UnavailableRemoteServer : public RemoteServer {
 public:
  using RemoteServer::RemoteServer;
  QCoro::Task<std::pair<QString, RemoteResult>> activate(QString, RemoteConnection::Callback, RemoteConnection::Callback,
                                                          RemoteConnection::MessageCallback) override {
    // The Host ID is empty. isException is false, so the screen shows the module's text without
    // the "Exception: " prefix.
    co_return std::pair<QString, RemoteResult>{QString(), RemoteError{NetworkTransport::unavailableText(), false}};
  }
  // Nothing was started, so there is nothing to stop and no error.
  RemoteResult deactivate() override { return std::nullopt; }
  bool holdsServer() const override { return false; }
};
}  // namespace

std::unique_ptr<RemoteServer> RemoteServer::create(RemoteManagerService* service) {
  if (RemoteTransport* transport = RemoteTransport::module()) return transport->createServer(service);
  return std::make_unique<UnavailableRemoteServer>(service);
}
