#include "services/remote_manager/remote_base.h"

#include <QHostAddress>
#include <QWebSocket>
#include "globals/controllers/app_logger.h"
#include "services/remote_manager/remote_manager_service.h"

RemoteBase::RemoteBase(RemoteManagerService* service, QObject* parent) : QObject(parent), _service(service) {}

void RemoteBase::logPrintDebug(const QString& text) const {
  if (AppLogger* logger = _service ? _service->logger() : nullptr) logger->d(QStringLiteral("DEBUG -> ") + text);
}

void RemoteBase::logPrintError(const QString& text) const {
  if (AppLogger* logger = _service ? _service->logger() : nullptr) logger->e(QStringLiteral("ERROR -> ") + text);
}

QString remoteAddressText(const QHostAddress& address) {
  bool mapped = false;
  const quint32 v4 = address.toIPv4Address(&mapped);
  return mapped ? QHostAddress(v4).toString() : address.toString();
}

QString remotePeerAddress(const QWebSocket* socket) { return socket ? remoteAddressText(socket->peerAddress()) : QString(); }

void remoteWatchArrivals(QWebSocket* socket, QAbstractSocket* transport, QObject* context, const std::function<void()>& heard) {
  // A frame is whole only once its last byte is in: a large one on a slow link takes a while, so
  // the bytes below the frames count too.
  if (transport) QObject::connect(transport, &QAbstractSocket::readyRead, context, heard);
  QObject::connect(socket, &QWebSocket::textFrameReceived, context, heard);
  QObject::connect(socket, &QWebSocket::binaryFrameReceived, context, heard);
  QObject::connect(socket, &QWebSocket::pong, context, heard);
}

