#include "remote_socket.h"

#include <QAbstractSocket>
#include <QHostAddress>
#include <QWebSocket>

QString RemoteSocket::addressText(const QHostAddress& address) {
  bool mapped = false;
  const quint32 v4 = address.toIPv4Address(&mapped);
  return mapped ? QHostAddress(v4).toString() : address.toString();
}

QString RemoteSocket::peerAddress(const QWebSocket* socket) { return socket ? addressText(socket->peerAddress()) : QString(); }

void RemoteSocket::watchArrivals(QWebSocket* socket, QAbstractSocket* transport, QObject* context, const std::function<void()>& heard) {
  // A frame is whole only once its last byte is in: a large one on a slow link takes a while, so
  // the bytes below the frames count too.
  if (transport) QObject::connect(transport, &QAbstractSocket::readyRead, context, heard);
  QObject::connect(socket, &QWebSocket::textFrameReceived, context, heard);
  QObject::connect(socket, &QWebSocket::binaryFrameReceived, context, heard);
  QObject::connect(socket, &QWebSocket::pong, context, heard);
}

