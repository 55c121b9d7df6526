#include "remote_socket_server.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>
#include <algorithm>
#include <cmath>
#include "core/async.h"
#include "remote_socket.h"
#include "remote_socket_connection.h"
#include "services/remote_manager/remote_manager_service.h"
#include "services/remote_manager/remote_message.h"
#include "translations/app_translations.h"

namespace {
RemoteTimings timingsOf(RemoteManagerService* service) { return service ? service->timings() : RemoteTimings{}; }
RemoteBudget budgetOf(RemoteManagerService* service) { return service ? service->budget() : RemoteBudget{}; }
}  // namespace

RemoteSocketServer::RemoteSocketServer(RemoteManagerService* service)
    : RemoteServer(service),
      _failures(timingsOf(service).failureLimit, timingsOf(service).failureWindowMs, timingsOf(service).refusalMs,
                service ? service->clock() : steadyClock()) {}

RemoteSocketServer::~RemoteSocketServer() {
  if (_listener) _listener->close();
}

int RemoteSocketServer::pendingHandshakes() const {
  return int(std::count_if(_handshakes.begin(), _handshakes.end(), [](const Handshake& h) { return !h.socket.isNull(); }));
}

quint16 RemoteSocketServer::port() const { return _listener ? _listener->serverPort() : 0; }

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
  if (_listener) {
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
    if (!lastError && _listener) {
      hostId = RemoteHostId::compose(ipAddress, port, _pairingCode);
      if (_service) _service->_setServerActive(true);
      break;
    }
    co_await delay(timings.portRetryMs);
    if (!self) co_return std::pair<QString, RemoteResult>{QString(), RemoteError{QStringLiteral("Host has gone")}};
    if (_listener) deactivate();
  }
  if (hostId.isEmpty()) _pairingCode.clear();
  _logState(QStringLiteral("SERVER: activate"));
  if (hostId.isEmpty()) co_return std::pair<QString, RemoteResult>{QString(), lastError};
  co_return std::pair<QString, RemoteResult>{hostId, std::nullopt};
}

RemoteResult RemoteSocketServer::_start(const QString& ipAddress, quint16 port) {
  // The WebSocket server only upgrades the links the listener hands it.
  _upgrader = new QWebSocketServer(QStringLiteral("Kestrivane"), QWebSocketServer::NonSecureMode, this);
  connect(_upgrader, &QWebSocketServer::newConnection, this, &RemoteSocketServer::_onUpgraded);
  _listener = new QTcpServer(this);
  connect(_listener, &QTcpServer::newConnection, this, &RemoteSocketServer::_onTcpConnection);
  if (!_listener->listen(QHostAddress(ipAddress), port)) return RemoteError{_listener->errorString(), false};
  return std::nullopt;
}

void RemoteSocketServer::_stop() {
  for (const Handshake& h : std::as_const(_handshakes))
    if (h.socket) {
      h.socket->abort();
      h.socket->deleteLater();
    }
  _handshakes.clear();
  if (_listener) {
    _listener->close();
    _listener->deleteLater();
  }
  if (_upgrader) _upgrader->deleteLater();
  _listener = nullptr;
  _upgrader = nullptr;
}

RemoteResult RemoteSocketServer::deactivate() {
  if (!_listener) {
    _logState(QStringLiteral("SERVER: deactivate"));
    return RemoteError{tr_(QStringLiteral("remoteErrorHostAlreadyDeactivated"))};
  }
  RemoteConnection::clear(_service);
  _stop();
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

void RemoteSocketServer::_onTcpConnection() {
  while (_listener && _listener->hasPendingConnections())
    if (QTcpSocket* socket = _listener->nextPendingConnection()) _admit(socket);
}

void RemoteSocketServer::_admit(QTcpSocket* socket) {
  _makeRoom();
  const QString socketId = _service ? _service->_nextConnectionId() : QString::number(++_socketIds);
  const int cap = budgetOf(_service).handshakeBytes;
  // An opening handshake is a few hundred bytes: the socket holds no more than the cap, and a
  // handshake that fills it is not one.
  socket->setReadBufferSize(cap);
  // Real time, as the timer below runs on it.
  _handshakes.append({socket, socketId, steadyClock()()});
  // A link that says nothing, or upgrades too slowly, holds a place among the unpaired ones: it
  // goes when its time is up.
  const int limit = timingsOf(_service).clientInfoTimeoutMs;
  QTimer::singleShot(limit, this, [this, late = QPointer<QTcpSocket>(socket), limit] {
    if (late) _dropHandshake(late, QStringLiteral("no opening handshake within %1 s").arg(limit / 1000.0));
  });
  // The WebSocket server hears of new bytes first, so that a handshake dropped below is one it
  // has already looked at.
  if (_upgrader) _upgrader->handleConnection(socket);
  connect(socket, &QTcpSocket::readyRead, this, [this, socket, cap] {
    if (socket->bytesAvailable() >= cap) _dropHandshake(socket, QStringLiteral("a handshake longer than %1 bytes").arg(cap));
  });
  connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
    const auto it = std::find_if(_handshakes.begin(), _handshakes.end(), [socket](const Handshake& h) { return h.socket == socket; });
    if (it == _handshakes.end()) return;
    _handshakes.erase(it);
    socket->deleteLater();
  });
}

void RemoteSocketServer::_dropHandshake(QTcpSocket* socket, const QString& why) {
  const auto it = std::find_if(_handshakes.begin(), _handshakes.end(), [socket](const Handshake& h) { return h.socket == socket; });
  if (it == _handshakes.end()) return;
  if (_service && socket) _service->_logPeerError(QStringLiteral("SERVER: id: ") + it->id + QStringLiteral(", dropped: ") + why);
  _handshakes.erase(it);
  if (!socket) return;
  disconnect(socket, nullptr, this, nullptr);
  // The WebSocket server's look at new bytes is queued: none is asked for past this point, so
  // none runs on the socket once it is closed.
  if (_upgrader) disconnect(socket, nullptr, _upgrader, nullptr);
  // On the next turn: the WebSocket server may still have this socket's data to look at.
  QTimer::singleShot(0, socket, [socket] {
    socket->abort();
    socket->deleteLater();
  });
}

void RemoteSocketServer::_makeRoom() {
  const int cap = std::max(1, budgetOf(_service).unpairedLinks);
  _handshakes.removeIf([](const Handshake& h) { return h.socket.isNull(); });
  while (_service && _service->unpairedLinks() >= cap) {
    const int before = _service->unpairedLinks();
    // The oldest goes: a flood cannot keep out a controller that comes after it.
    RemoteConnection* oldestLink = nullptr;
    for (RemoteConnection* c : _service->serverConnections())
      if (!_service->isAccepted(c)) {
        oldestLink = c;
        break;
      }
    const Handshake* oldestHandshake = _handshakes.isEmpty() ? nullptr : &_handshakes.first();
    const bool handshakeFirst =
        oldestHandshake && (!oldestLink || oldestHandshake->id.toLongLong() < oldestLink->id().toLongLong());
    if (handshakeFirst) _dropHandshake(oldestHandshake->socket, QStringLiteral("too many links not yet paired"));
    else if (oldestLink) oldestLink->drop(QStringLiteral("too many links not yet paired"));
    if (_service->unpairedLinks() >= before) break;
  }
}

void RemoteSocketServer::_onUpgraded() {
  while (_upgrader && _upgrader->hasPendingConnections()) {
    QWebSocket* socket = _upgrader->nextPendingConnection();
    if (!socket) continue;
    const auto it = std::find_if(_handshakes.begin(), _handshakes.end(), [socket](const Handshake& h) {
      return h.socket && h.socket->peerPort() == socket->peerPort() && h.socket->peerAddress() == socket->peerAddress();
    });
    QTcpSocket* transport = nullptr;
    QString socketId;
    qint64 admittedAtMs = steadyClock()();
    if (it != _handshakes.end()) {
      transport = it->socket;
      socketId = it->id;
      admittedAtMs = it->admittedAtMs;
      _handshakes.erase(it);
      disconnect(transport, nullptr, this, nullptr);
      transport->setReadBufferSize(0);
      // The link owns its socket from now on: stopping the listener leaves it open.
      transport->setParent(socket);
    } else {
      socketId = _service ? _service->_nextConnectionId() : QString::number(++_socketIds);
    }
    _accept(socket, socketId, transport, admittedAtMs);
  }
}

void RemoteSocketServer::_closeLater(QWebSocket* socket, int code, const QString& reason, int ms) {
  QTimer::singleShot(ms, socket, [socket, code, reason] { socket->close(QWebSocketProtocol::CloseCode(code), reason); });
  connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
}

void RemoteSocketServer::_accept(QWebSocket* socket, const QString& socketId, QTcpSocket* transport, qint64 admittedAtMs) {
  socket->setParent(this);
  // Raised once the link is the paired controller's: until then a frame larger than a client
  // information message closes it before it is read.
  socket->setMaxAllowedIncomingFrameSize(RemoteLimits::unpairedFrameBytes);
  socket->setMaxAllowedIncomingMessageSize(RemoteLimits::unpairedFrameBytes);
  const QString peer = RemoteSocket::peerAddress(socket);
  // Before anything is read or sent: a link without this activation's code goes at once, and says
  // why, so that the controller can tell a wrong code from an address held off.
  const QString path = socket->requestUrl().path();
  const QString offered = path.startsWith(QLatin1Char('/')) ? path.mid(1) : path;
  const qint64 heldOffMs = _failures.refusedForMs(peer);
  if (heldOffMs > 0 || !PairingCode::matches(offered, _pairingCode)) {
    if (heldOffMs == 0) _failures.recordFailure(peer);
    const QString reason = heldOffMs > 0 ? QString::fromLatin1(RemoteCloseReasons::heldOff).arg(qint64(std::ceil(heldOffMs / 1000.0)))
                                         : QString::fromLatin1(RemoteCloseReasons::wrongCode);
    if (_service)
      _service->_logPeerError(QStringLiteral("SERVER: onOpen: id: ") + socketId + QStringLiteral(", peer: ") + peer +
                              QStringLiteral(", error: ") + reason);
    connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
    socket->close(QWebSocketProtocol::CloseCodePolicyViolated, reason);
    return;
  }
  auto logLink = [this](const QString& head) {
    if (_service)
      _service->_logPeerLine(false, head + QStringLiteral(", serverConnections.length: ") +
                                        QString::number(_service->serverConnections().size()) + QLatin1Char(' ') +
                                        _service->getServerConnectionsClientInfo());
  };
  logLink(QStringLiteral("SERVER: onOpen START: id: ") + socketId);
  if (_service && _service->serverActive()) {
    new RemoteSocketConnection(_service, socketId, socket, transport, admittedAtMs, _afterConnect, _beforeDisconnect,
                               _incomingMessage);
    logLink(QStringLiteral("SERVER: onOpen END: id: ") + socketId);
    return;
  }
  if (_service) _service->_logPeerError(QStringLiteral("SERVER: onOpen: id: ") + socketId + QStringLiteral(", error: Server is not activated"));
  socket->sendTextMessage(QString::fromLatin1(RemoteFrames::closeRequestServerNotActive));
  // No record is kept; the controller closes on the notice, else the host does.
  _closeLater(socket, RemoteCloseCodes::serverNotActive, QStringLiteral("Server is not active"),
              timingsOf(_service).refusedCloseMs);
}
