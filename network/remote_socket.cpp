/*
 * Writes a peer's address as text, giving IPv4-mapped IPv6 addresses in their plain IPv4 form.
 */
#include "remote_socket.h"

#include <QHostAddress>
#include <QWebSocket>

QString RemoteSocket::addressText(const QHostAddress& address) {
  bool mapped = false;
  const quint32 v4 = address.toIPv4Address(&mapped);
  return mapped ? QHostAddress(v4).toString() : address.toString();
}

// A null socket gives an empty string.
QString RemoteSocket::peerAddress(const QWebSocket* socket) { return socket ? addressText(socket->peerAddress()) : QString(); }

