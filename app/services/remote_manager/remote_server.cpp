#include "services/remote_manager/remote_server.h"

#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>
#include "core/async.h"
#include "services/remote_manager/remote_manager_service.h"
#include "services/remote_manager/remote_message.h"
#include "translations/app_translations.h"

std::unique_ptr<RemoteServer> RemoteServer::create(RemoteManagerService* service) {
  return std::make_unique<RemoteSocketServer>(service);
}

namespace {
RemoteTimings timingsOf(RemoteManagerService* service) { return service ? service->timings() : RemoteTimings{}; }
}  // namespace

RemoteSocketServer::RemoteSocketServer(RemoteManagerService* service)
    : RemoteServer(service),
      _failures(timingsOf(service).failureLimit, timingsOf(service).failureWindowMs, timingsOf(service).refusalMs,
                service ? service->clock() : steadyClock()) {}

RemoteSocketServer::~RemoteSocketServer() {
  if (_server) _server->close();
}

quint16 RemoteSocketServer::port() const { return _server ? _server->serverPort() : 0; }

void RemoteSocketServer::_logState(const QString& head) const {
  if (!_service) return;
  logPrintDebug(head + QStringLiteral(", serverConnections.length: ") + QString::number(_service->serverConnections().size()) +
                QLatin1Char(' ') + _service->getServerConnectionsClientInfo());
}

QCoro::Task<std::pair<QString, RemoteResult>> RemoteSocketServer::activate(QString ipAddress,
                                                                           RemoteConnection::Callback afterConnect,
                                                                           RemoteConnection::Callback beforeDisconnect,
                                                                           RemoteConnection::MessageCallback incomingMessage) {
  QPointer<RemoteSocketServer> self(this);
  if (_server) {
    _logState(QStringLiteral("SERVER: activate"));
    co_return std::pair<QString, RemoteResult>{QString(), RemoteError{tr_(QStringLiteral("remoteErrorHostAlreadyActivated"))}};
  }
  _afterConnect = std::move(afterConnect);
  _beforeDisconnect = std::move(beforeDisconnect);
  _incomingMessage = std::move(incomingMessage);
  const RemoteTimings timings = timingsOf(_service);
  QString hostId;
  RemoteResult lastError;
  for (quint16 port = firstPort; port <= lastPort; ++port) {
    _pairingCode = PairingCode::generate();
    lastError = _start(ipAddress, port);
    // A started server settles before it counts as active; a controller that comes in meanwhile
    // is told that the host is not active yet.
    co_await delay(timings.serverStartMs);
    if (!self) co_return std::pair<QString, RemoteResult>{QString(), RemoteError{QStringLiteral("Host has gone")}};
    if (!lastError && _server) {
      hostId = RemoteHostId::compose(ipAddress, port, _pairingCode);
      if (_service) _service->_setServerActive(true);
      break;
    }
    co_await delay(timings.portRetryMs);
    if (!self) co_return std::pair<QString, RemoteResult>{QString(), RemoteError{QStringLiteral("Host has gone")}};
    if (_server) deactivate();
  }
  if (hostId.isEmpty()) _pairingCode.clear();
  _logState(QStringLiteral("SERVER: activate"));
  if (hostId.isEmpty()) co_return std::pair<QString, RemoteResult>{QString(), lastError};
  co_return std::pair<QString, RemoteResult>{hostId, std::nullopt};
}

RemoteResult RemoteSocketServer::_start(const QString& ipAddress, quint16 port) {
  auto* server = new QWebSocketServer(QStringLiteral("Kestrivane"), QWebSocketServer::NonSecureMode, this);
  _server = server;
  connect(server, &QWebSocketServer::newConnection, this, &RemoteSocketServer::_onNewConnection);
  if (!server->listen(QHostAddress(ipAddress), port)) return RemoteError{server->errorString(), false};
  return std::nullopt;
}

RemoteResult RemoteSocketServer::deactivate() {
  if (!_server) {
    _logState(QStringLiteral("SERVER: deactivate"));
    return RemoteError{tr_(QStringLiteral("remoteErrorHostAlreadyDeactivated"))};
  }
  RemoteConnection::clear(_service);
  _server->close();
  _server->deleteLater();
  _server = nullptr;
  _pairingCode.clear();
  if (_service) {
    _service->_setServerActive(false);
    // Controllers are asked to close; one that stays would be let in again by the next activation
    // without its code, so the host closes what is left a moment later.
    const int grace = timingsOf(_service).refusedCloseMs * 2;
    for (RemoteConnection* c : _service->serverConnections()) {
      c->setRefused();
      QTimer::singleShot(grace, c, [c] { c->close(RemoteCloseCodes::goingAway, QStringLiteral("Host deactivated")); });
    }
  }
  _logState(QStringLiteral("SERVER: deactivate"));
  return std::nullopt;
}

void RemoteSocketServer::_onNewConnection() {
  while (_server && _server->hasPendingConnections())
    if (QWebSocket* socket = _server->nextPendingConnection()) _accept(socket);
}

void RemoteSocketServer::_closeLater(QWebSocket* socket, int code, const QString& reason, int ms) {
  QTimer::singleShot(ms, socket, [socket, code, reason] { socket->close(QWebSocketProtocol::CloseCode(code), reason); });
  connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
}

void RemoteSocketServer::_accept(QWebSocket* socket) {
  socket->setParent(this);
  socket->setMaxAllowedIncomingFrameSize(RemoteLimits::maxFrameBytes);
  socket->setMaxAllowedIncomingMessageSize(RemoteLimits::maxFrameBytes);
  const QString socketId = _service ? _service->_nextConnectionId() : QString::number(++_socketIds);
  const QString peer = remotePeerAddress(socket);
  // Before anything is read or sent: a link without this activation's code goes at once.
  const QString path = socket->requestUrl().path();
  const QString offered = path.startsWith(QLatin1Char('/')) ? path.mid(1) : path;
  const bool refused = _failures.isRefused(peer);
  if (refused || !PairingCode::matches(offered, _pairingCode)) {
    if (!refused) _failures.recordFailure(peer);
    logPrintError(QStringLiteral("SERVER: onOpen: id: ") + socketId + QStringLiteral(", peer: ") + peer +
                  (refused ? QStringLiteral(", error: address refused for a while") : QStringLiteral(", error: wrong pairing code")));
    connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
    socket->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("Pairing refused"));
    return;
  }
  _logState(QStringLiteral("SERVER: onOpen START: id: ") + socketId);
  if (_service && _service->serverActive()) {
    new RemoteSocketConnection(_service, socketId, socket, _afterConnect, _beforeDisconnect, _incomingMessage);
    _logState(QStringLiteral("SERVER: onOpen END: id: ") + socketId);
    return;
  }
  logPrintError(QStringLiteral("SERVER: onOpen: id: ") + socketId + QStringLiteral(", error: Server is not activated"));
  socket->sendTextMessage(QString::fromLatin1(RemoteFrames::closeRequestServerNotActive));
  // No record is kept; the controller closes on the notice, else the host does.
  _closeLater(socket, RemoteCloseCodes::serverNotActive, QStringLiteral("Server is not active"),
              timingsOf(_service).refusedCloseMs);
}
