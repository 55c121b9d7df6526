/*
 * Opens the network module lazily: library() holds one ModuleLibrary for the file beside the App
 * library, and module() resolves the module's entry point once.
 */
#include "core/utils/network_transport.h"

ModuleLibrary& NetworkTransport::library() {
  static ModuleLibrary module(ModuleLibrary::besideApp(QString::fromLatin1(moduleFileName)));
  return module;
}

NetworkTransport* NetworkTransport::module() {
  // Resolved once, with a null result kept as well, so a failed open is not retried later in the
  // run.
  static NetworkTransport* const transport = library().entry<NetworkTransport>("kestrivaneNetworkTransport");
  return transport;
}

QString NetworkTransport::unavailableText() {
  return QStringLiteral("The network module could not be loaded: ") + library().error();
}
