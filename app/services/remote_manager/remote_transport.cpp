/*
 * Looks up the module's transport entry once; the static keeps that first answer, null included.
 */
#include "services/remote_manager/remote_transport.h"

#include "core/utils/network_transport.h"

RemoteTransport* RemoteTransport::module() {
  static RemoteTransport* const transport = NetworkTransport::library().entry<RemoteTransport>("kestrivaneRemoteTransport");
  return transport;
}
