#include "services/remote_manager/remote_transport.h"

#include "core/utils/network_transport.h"

namespace {
using TransportEntry = RemoteTransport* (*)();
}  // namespace

RemoteTransport* RemoteTransport::module() {
  static RemoteTransport* const transport = [] {
    const auto entry = reinterpret_cast<TransportEntry>(NetworkTransport::library().resolve("kestrivaneRemoteTransport"));
    return entry ? entry() : nullptr;
  }();
  return transport;
}
