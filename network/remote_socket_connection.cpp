#include "remote_socket_connection.h"

#include <QAbstractSocket>
#include <QTimer>
#include <QWebSocket>
#include <algorithm>
#include "remote_link_watch.h"
#include "remote_socket.h"
#include "services/remote_manager/remote_manager_service.h"
#include "services/remote_manager/remote_message.h"

RemoteSocketConnection::RemoteSocketConnection(RemoteManagerService* service, QString connectionId, QWebSocket* socket,
                                               QAbstractSocket* transport, qint64 admittedAtMs,
                                               const Callback& afterConnect, Callback beforeDisconnect,
                                               MessageCallback incomingMessage)
    : RemoteConnection(service, std::move(connectionId)), _socket(socket) {
  _admittedAtMs = admittedAtMs;
  _beforeDisconnect = std::move(beforeDisconnect);
  _incomingMessage = std::move(incomingMessage);
  socket->setParent(this);
  connect(socket, &QWebSocket::textMessageReceived, this, [this](const QString& frame) {
    if (_incomingMessage && !_closed) _incomingMessage(this, frame);
  });
  connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this, [this](QAbstractSocket::SocketError) {
    // A peer that went away shows as an error and then as a close; the close tells the rest.
    if (_closed) return;
    if (_service) _service->_logPeerError(QStringLiteral("CONNECTION: onError: id: ") + id() + QStringLiteral(", error: ") + _socket->errorString());
    dispose();
  });
  connect(socket, &QWebSocket::disconnected, this, &RemoteSocketConnection::_onClose);
  // A link whose peer has not been heard for a while has lost its controller (Wi-Fi off, lid
  // closed, process gone) without a close that could say so. Until it has paired, only a client
  // information message may wait to be sent to it.
  const RemoteBudget budget = service ? service->budget() : RemoteBudget{};
  _watch = new RemoteLinkWatch(socket, transport, RemoteLinkWatch::Heard::frames, budget.pingsPerSecond,
                               budget.unpairedQueuedBytes, [this](const QString& why) { drop(why); });
  const RemoteTimings timings = service ? service->timings() : RemoteTimings{};
  auto* watch = new QTimer(this);
  connect(watch, &QTimer::timeout, this, &RemoteSocketConnection::_look);
  watch->start(std::max(1, std::min(timings.pingIntervalMs, timings.silenceMs / 5)));
  registerConnection();
  if (afterConnect) afterConnect(this);
}

void RemoteSocketConnection::_look() {
  // A peer that breaks the WebSocket protocol (a frame that cannot be read, a bad opcode, text
  // that is not UTF-8) is dropped by Qt without a signal; a link found closed that way goes as
  // if it had closed, else it would stay listed, and could pass for the paired controller, for good.
  if (_socket->state() == QAbstractSocket::UnconnectedState) return _onClose();
  if (!_watch->checkQueue()) return;
  const int silence = _service ? _service->timings().silenceMs : RemoteTimings{}.silenceMs;
  const qint64 silent = _watch->silentForMs();
  if (silent >= silence) return drop(QStringLiteral("silent for %1 s").arg(silence / 1000.0));
  // The peer's own pings tell nothing (Qt answers them whether or not the peer reads): a quiet
  // link is asked, and a controller's WebSocket answers by itself.
  if (silent >= silence / 3 && (!_pinged.isValid() || _pinged.elapsed() >= silence / 3)) {
    _watch->ask();
    _pinged.start();
  }
}

QString RemoteSocketConnection::peerAddress() const { return RemoteSocket::peerAddress(_socket); }

void RemoteSocketConnection::send(const QString& text) {
  if (_closed || _socket->state() != QAbstractSocket::ConnectedState) return;
  // A controller that stops reading leaves what the host sends it waiting here; one message more
  // is always let through, so any single document still travels.
  const qint64 queued = _socket->bytesToWrite();
  const qint64 cap = _watch->queueCap();
  if (queued > 0 && queued + text.size() > cap)
    return drop(QStringLiteral("more than %1 MB wait to be sent").arg(cap / (1024.0 * 1024.0)));
  _socket->sendTextMessage(text);
}

void RemoteSocketConnection::onPaired() {
  _socket->setMaxAllowedIncomingFrameSize(RemoteLimits::maxFrameBytes);
  _socket->setMaxAllowedIncomingMessageSize(RemoteLimits::maxFrameBytes);
  _watch->setQueueCap(_service ? _service->budget().queuedBytes : RemoteBudget{}.queuedBytes);
}

void RemoteSocketConnection::dispose() { send(QString::fromLatin1(RemoteFrames::closeRequestDispose)); }

void RemoteSocketConnection::close(int code, const QString& reason) {
  if (_closed) return;
  if (_socket->state() == QAbstractSocket::UnconnectedState) return _onClose();
  _socket->close(QWebSocketProtocol::CloseCode(code), reason);
  // Out now: when the application quits, no later turn of the event loop would write it.
  _socket->flush();
}

void RemoteSocketConnection::drop(const QString& why) {
  if (_closed) return;
  if (_service) _service->_logPeerError(QStringLiteral("CONNECTION: id: ") + id() + QStringLiteral(", dropped: ") + why);
  _socket->abort();
  _onClose();
}

void RemoteSocketConnection::_onClose() {
  if (_closed) return;
  _closed = true;
  if (_service)
    _service->_logPeerLine(false, QStringLiteral("CONNECTION: onClose START: id: ") + id() + QStringLiteral(", reason: ") +
                                      QString::number(int(_socket->closeCode())) + QStringLiteral(", message: ") +
                                      _socket->closeReason());
  if (_beforeDisconnect) _beforeDisconnect(this);
  unregisterConnection();
  if (_service)
    _service->_logPeerLine(false, QStringLiteral("CONNECTION: onClose END: id: ") + id() + QStringLiteral(", serverConnections.length: ") +
                                      QString::number(_service->serverConnections().size()) + QLatin1Char(' ') +
                                      _service->getServerConnectionsClientInfo());
  deleteLater();
}
