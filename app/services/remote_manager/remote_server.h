#pragma once
// The host's side of the link: a WebSocket server on this device's address, on the first free
// port of 9060 to 9070, that lets in only links carrying this activation's pairing code. The
// sockets are the network module's (see RemoteTransport).
#include <QString>
#include <memory>
#include <utility>
#include <qcoro/qcorotask.h>
#include "app_export.h"
#include "services/remote_manager/remote_base.h"
#include "services/remote_manager/remote_connection.h"
#include "services/remote_manager/remote_types.h"

class APP_EXPORT RemoteServer : public RemoteBase {
  Q_OBJECT
 public:
  static constexpr quint16 firstPort = 9060;
  static constexpr quint16 lastPort = 9070;

  using RemoteBase::RemoteBase;
  // The network module's server; without the module, one whose activation fails with the reason.
  static std::unique_ptr<RemoteServer> create(RemoteManagerService* service);

  // The Host ID ("address:port/CODE") and no error, or "" and the error.
  virtual QCoro::Task<std::pair<QString, RemoteResult>> activate(QString ipAddress,
                                                                  RemoteConnection::Callback afterConnect,
                                                                  RemoteConnection::Callback beforeDisconnect,
                                                                  RemoteConnection::MessageCallback incomingMessage) = 0;
  virtual RemoteResult deactivate() = 0;
  virtual bool holdsServer() const = 0;
  // Links still in their opening handshake.
  virtual int pendingHandshakes() const { return 0; }
};
