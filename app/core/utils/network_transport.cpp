#include "core/utils/network_transport.h"

namespace {
using TransportEntry = NetworkTransport* (*)();
}  // namespace

ModuleLibrary& NetworkTransport::library() {
  static ModuleLibrary module(ModuleLibrary::besideApp(QString::fromLatin1(moduleFileName)));
  return module;
}

NetworkTransport* NetworkTransport::module() {
  static NetworkTransport* const transport = [] {
    const auto entry = reinterpret_cast<TransportEntry>(library().resolve("kestrivaneNetworkTransport"));
    return entry ? entry() : nullptr;
  }();
  return transport;
}

QString NetworkTransport::unavailableText() {
  return QStringLiteral("The network module could not be loaded: ") + library().error();
}
