/*
 * Makes the remote manager's WebSocket server and client for the given service, behind one
 * exported transport.
 */
#include "qt_remote_transport.h"

#include "remote_socket_client.h"
#include "remote_socket_server.h"

std::unique_ptr<RemoteServer> QtRemoteTransport::createServer(RemoteManagerService* service) {
  return std::make_unique<RemoteSocketServer>(service);
}

std::unique_ptr<RemoteClient> QtRemoteTransport::createClient(RemoteManagerService* service) {
  return std::make_unique<RemoteSocketClient>(service);
}

RemoteTransport* kestrivaneRemoteTransport() {
  // Built on the first call; every later call returns the same object.
  static QtRemoteTransport transport;
  return &transport;
}
