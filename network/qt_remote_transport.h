#pragma once
// The network module's remote link: the WebSocket server and client.
#include <QtGlobal>
#include "services/remote_manager/remote_transport.h"

class QtRemoteTransport : public RemoteTransport {
 public:
  std::unique_ptr<RemoteServer> createServer(RemoteManagerService* service) override;
  std::unique_ptr<RemoteClient> createClient(RemoteManagerService* service) override;
};

// What the application resolves in the module.
extern "C" Q_DECL_EXPORT RemoteTransport* kestrivaneRemoteTransport();
