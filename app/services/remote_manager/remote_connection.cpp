#include "services/remote_manager/remote_connection.h"

#include <QHostAddress>
#include <QWebSocket>
#include <stdexcept>
#include "services/remote_manager/remote_manager_service.h"
#include "services/remote_manager/remote_message.h"

QString remotePeerAddress(const QWebSocket* socket) {
  if (!socket) return {};
  const QHostAddress peer = socket->peerAddress();
  bool mapped = false;
  const quint32 v4 = peer.toIPv4Address(&mapped);
  return mapped ? QHostAddress(v4).toString() : peer.toString();
}

RemoteConnection::RemoteConnection(RemoteManagerService* service, QString id)
    : RemoteBase(service, service), _id(std::move(id)) {}

void RemoteConnection::registerConnection() {
  if (_service) _service->_registerConnection(this);
}

void RemoteConnection::unregisterConnection() {
  if (_service) _service->_unregisterConnection(this);
}

void RemoteConnection::updateClientInfo(const Json& payload) {
  auto text = [&payload](const char* key) -> std::optional<QString> {
    if (!payload.contains(key)) return std::nullopt;
    if (!payload[key].is_string()) throw std::invalid_argument(std::string("\"") + key + "\" is not a text");
    return fromStd(payload[key].get<std::string>());
  };
  const auto clientId = text("clientId");
  const auto instanceId = text("instanceId");
  const auto profileMode = text("profileMode");
  if (!clientId || !instanceId) throw std::invalid_argument("\"clientId\" and \"instanceId\" are required");
  if (instanceId->isEmpty() || instanceId->size() > 64) throw std::invalid_argument("bad \"instanceId\"");
  _clientId = *clientId;
  _instanceId = *instanceId;
  _profileMode = profileMode.value_or(QStringLiteral("main"));
  _hasClientInfo = true;
  if (_service) _service->updateHub().update(QString::fromLatin1(RemoteManagerService::widgetIdServerConnectionsDirty));
}

void RemoteConnection::clear(RemoteManagerService* service) {
  if (!service) return;
  QStringList ids;
  for (RemoteConnection* c : service->serverConnections()) ids.append(c->id());
  for (const QString& id : ids)
    if (RemoteConnection* c = service->connectionById(id)) c->send(QString::fromLatin1(RemoteFrames::closeRequestDispose));
}

RemoteSocketConnection::RemoteSocketConnection(RemoteManagerService* service, QString connectionId, QWebSocket* socket,
                                               const Callback& afterConnect, Callback beforeDisconnect,
                                               MessageCallback incomingMessage)
    : RemoteConnection(service, std::move(connectionId)), _socket(socket) {
  _beforeDisconnect = std::move(beforeDisconnect);
  _incomingMessage = std::move(incomingMessage);
  socket->setParent(this);
  connect(socket, &QWebSocket::textMessageReceived, this, [this](const QString& frame) {
    if (_incomingMessage && !_closed) _incomingMessage(this, frame);
  });
  connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this, [this](QAbstractSocket::SocketError) {
    // A peer that went away shows as an error and then as a close; the close tells the rest.
    if (_closed) return;
    logPrintError(QStringLiteral("CONNECTION: onError: id: ") + id() + QStringLiteral(", error: ") + _socket->errorString());
    dispose();
  });
  connect(socket, &QWebSocket::disconnected, this, &RemoteSocketConnection::_onClose);
  registerConnection();
  if (afterConnect) afterConnect(this);
}

QString RemoteSocketConnection::peerAddress() const { return remotePeerAddress(_socket); }

void RemoteSocketConnection::send(const QString& text) {
  if (!_closed && _socket->state() == QAbstractSocket::ConnectedState) _socket->sendTextMessage(text);
}

void RemoteSocketConnection::dispose() { send(QString::fromLatin1(RemoteFrames::closeRequestDispose)); }

void RemoteSocketConnection::close(int code, const QString& reason) {
  if (_closed) return;
  _socket->close(QWebSocketProtocol::CloseCode(code), reason);
}

void RemoteSocketConnection::_onClose() {
  if (_closed) return;
  _closed = true;
  logPrintDebug(QStringLiteral("CONNECTION: onClose START: id: ") + id() + QStringLiteral(", reason: ") +
                QString::number(int(_socket->closeCode())) + QStringLiteral(", message: ") + _socket->closeReason());
  if (_beforeDisconnect) _beforeDisconnect(this);
  unregisterConnection();
  if (_service)
    logPrintDebug(QStringLiteral("CONNECTION: onClose END: id: ") + id() + QStringLiteral(", serverConnections.length: ") +
                  QString::number(_service->serverConnections().size()) + QLatin1Char(' ') +
                  _service->getServerConnectionsClientInfo());
  deleteLater();
}
