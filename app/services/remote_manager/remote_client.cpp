/*
 * Picks the controller's client. It uses the network module's client when RemoteTransport provides
 * one, and otherwise a client that holds no socket and whose connect always reports the
 * transport's unavailability text.
 */
#include "services/remote_manager/remote_client.h"

#include <stdexcept>
#include "core/utils/network_transport.h"
#include "services/remote_manager/remote_manager_service.h"
#include "services/remote_manager/remote_transport.h"

namespace {
// The controller's side when the network module cannot be opened: every connect fails with the reason.
class UnavailableRemoteClient : public RemoteClient {
 public:
  using RemoteClient::RemoteClient;
  QCoro::Task<RemoteResult> connect(QString, Callback, Callback, MessageCallback) override {
    co_return RemoteError{NetworkTransport::unavailableText(), false};
  }
  // Disconnect has nothing to close and reports no error, while send throws the text that the
  // interface documents for a client without a socket.
  RemoteResult disconnect() override { return std::nullopt; }
  void send(const QString&) override { throw std::runtime_error("Client is already disconnected"); }
  bool holdsSocket() const override { return false; }
  QString localAddress() const override { return {}; }
};
}  // namespace

std::unique_ptr<RemoteClient> RemoteClient::create(RemoteManagerService* service) {
  // The module is looked up afresh at each create.
  if (RemoteTransport* transport = RemoteTransport::module()) return transport->createClient(service);
  return std::make_unique<UnavailableRemoteClient>(service);
}
