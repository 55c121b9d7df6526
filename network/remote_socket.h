#pragma once
// What the server, its links and the client share about a WebSocket.
#include <QString>

class QHostAddress;
class QWebSocket;

namespace RemoteSocket {
// An address as IPv4 text where it is one (no "::ffff:" prefix).
QString addressText(const QHostAddress& address);
// The socket's peer, so written.
QString peerAddress(const QWebSocket* socket);
}  // namespace RemoteSocket
