#pragma once
// What the server, its links and the client share about a WebSocket.
#include <QString>
#include <functional>

class QAbstractSocket;
class QHostAddress;
class QObject;
class QWebSocket;

namespace RemoteSocket {
// An address as IPv4 text where it is one (no "::ffff:" prefix).
QString addressText(const QHostAddress& address);
// The socket's peer, so written.
QString peerAddress(const QWebSocket* socket);
// Everything that arrives on a link calls heard: the bytes of its transport when given, each
// frame, each pong.
void watchArrivals(QWebSocket* socket, QAbstractSocket* transport, QObject* context, const std::function<void()>& heard);
}  // namespace RemoteSocket
