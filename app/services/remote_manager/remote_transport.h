#pragma once
// The remote link's sockets, from the network module (see NetworkTransport): opened the first time
// a device becomes a host or a controller.
#include <memory>
#include "app_export.h"

class RemoteClient;
class RemoteManagerService;
class RemoteServer;

class APP_EXPORT RemoteTransport {
 public:
  virtual ~RemoteTransport() = default;

  // The module's transport, opened on the first call; null when the module cannot be opened.
  static RemoteTransport* module();

  virtual std::unique_ptr<RemoteServer> createServer(RemoteManagerService* service) = 0;
  virtual std::unique_ptr<RemoteClient> createClient(RemoteManagerService* service) = 0;
};
