#include "services/remote_manager/remote_client.h"

#include <QTimer>
#include <QWebSocket>
#include <stdexcept>
#include "core/async.h"
#include "services/remote_manager/pairing_code.h"
#include "services/remote_manager/remote_manager_service.h"
#include "services/remote_manager/remote_message.h"
#include "translations/app_translations.h"

std::unique_ptr<RemoteClient> RemoteClient::create(RemoteManagerService* service) {
  return std::make_unique<RemoteSocketClient>(service);
}

RemoteSocketClient::RemoteSocketClient(RemoteManagerService* service) : RemoteClient(service) {}

RemoteSocketClient::~RemoteSocketClient() {
  if (_socket) {
    _socket->disconnect(this);
    _socket->abort();
  }
}

QCoro::Task<RemoteResult> RemoteSocketClient::connect(QString hostId, Callback afterConnect, Callback beforeDisconnect,
                                                      MessageCallback incomingMessage) {
  if (_socket) co_return RemoteError{tr_(QStringLiteral("remoteErrorClientAlreadyConnected"))};
  const std::optional<QUrl> url = RemoteHostId::toUrl(hostId);
  if (!url) co_return RemoteError{tr_(QStringLiteral("remoteErrorHostIdInvalid"))};
  const RemoteTimings timings = _service ? _service->timings() : RemoteTimings{};
  _afterConnect = std::move(afterConnect);
  _beforeDisconnect = std::move(beforeDisconnect);
  _incomingMessage = std::move(incomingMessage);
  _opened = _closed = _serverNotActive = false;
  _error.reset();

  auto* socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
  _socket = socket;
  socket->setMaxAllowedIncomingFrameSize(RemoteLimits::maxFrameBytes);
  socket->setMaxAllowedIncomingMessageSize(RemoteLimits::maxFrameBytes);
  QObject::connect(socket, &QWebSocket::connected, this, [this] {
    logPrintDebug(QStringLiteral("CLIENT: onOpen"));
    _opened = true;
    _pongPending = false;
    if (_pingTimer) _pingTimer->start();
    if (_service) _service->_setClientConnected(true);
    if (_afterConnect) _afterConnect(this);
  });
  QObject::connect(socket, &QWebSocket::textMessageReceived, this, &RemoteSocketClient::_onMessage);
  QObject::connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this, [this](QAbstractSocket::SocketError) {
    if (!_socket) return;
    const QString text = _socket->errorString();
    logPrintError(QStringLiteral("CLIENT: onError, error: ") + text);
    if (!_error) _error = RemoteError{text};
    _socket->close();
    // A link that never opened has no close of its own to wait for.
    if (!_opened) _onClose();
  });
  QObject::connect(socket, &QWebSocket::disconnected, this, &RemoteSocketClient::_onClose);
  QObject::connect(socket, &QWebSocket::pong, this, [this] { _pongPending = false; });
  _pingTimer = new QTimer(socket);
  _pingTimer->setInterval(timings.pingIntervalMs);
  QObject::connect(_pingTimer, &QTimer::timeout, this, &RemoteSocketClient::_ping);
  socket->open(*url);

  // The open, bounded; then what the host says at once (a refused code, a host not yet active).
  QPointer<RemoteSocketClient> self(this);
  QElapsedTimer waited;
  waited.start();
  constexpr int step = 10;
  while (self && !_opened && !_closed && waited.elapsed() < timings.clientOpenTimeoutMs) co_await delay(step);
  if (!self) co_return RemoteError{QStringLiteral("Client has gone")};
  if (!_opened && !_closed) {
    _error = RemoteError{tr_(QStringLiteral("remoteErrorHostUnreachable"))};
    logPrintError(QStringLiteral("CLIENT: connect: the host did not answer in time"));
    if (_socket) _socket->abort();
    _onClose();
  }
  while (self && !_closed && waited.elapsed() < timings.clientSettleMs) co_await delay(step);
  if (!self) co_return RemoteError{QStringLiteral("Client has gone")};
  if (_closed) co_return _error ? _error : RemoteError{tr_(QStringLiteral("remoteErrorHostUnreachable"))};
  co_return std::nullopt;
}

void RemoteSocketClient::_onMessage(const QString& frame) {
  if (!RemoteFrames::isTickValues(frame) && !frame.contains(QLatin1String(RemoteActions::serverSaveRemoteDocumentRequest)))
    logPrintDebug(QStringLiteral("CLIENT: onMessage, message: ") + frame);
  if (frame == QLatin1String(RemoteFrames::closeRequestDispose)) {
    if (_socket) _socket->close();
    return;
  }
  if (frame == QLatin1String(RemoteFrames::closeRequestServerNotActive)) {
    _serverNotActive = true;
    if (_socket) _socket->close(QWebSocketProtocol::CloseCode(RemoteCloseCodes::serverNotActive));
    return;
  }
  if (_incomingMessage) _incomingMessage(this, frame);
}

void RemoteSocketClient::_ping() {
  if (!_socket) return;
  if (_pongPending) {
    // No answer for a whole interval: the host is gone.
    logPrintError(QStringLiteral("CLIENT: onError, error: the host stopped answering"));
    if (!_error) _error = RemoteError{tr_(QStringLiteral("prompterErrorBrokenConnection"))};
    _socket->abort();
    _onClose();
    return;
  }
  _pongPending = true;
  _socket->ping();
}

void RemoteSocketClient::_onClose() {
  if (_closed || !_socket) return;
  _closed = true;
  // A refused connect reports its close before its error: the error is taken from the socket here.
  if (!_opened && !_error && _socket->error() != QAbstractSocket::UnknownSocketError) {
    logPrintError(QStringLiteral("CLIENT: onError, error: ") + _socket->errorString());
    _error = RemoteError{_socket->errorString()};
  }
  const int code = int(_socket->closeCode());
  logPrintDebug(QStringLiteral("CLIENT: onClose, reason: ") + QString::number(code) + QStringLiteral(",  message: ") +
                _socket->closeReason());
  if (code == RemoteCloseCodes::serverNotActive || _serverNotActive) _error = RemoteError{tr_(QStringLiteral("remoteErrorServerNotActive"))};
  else if (code == RemoteCloseCodes::policyViolation) _error = RemoteError{tr_(QStringLiteral("remoteErrorPairingRefused"))};
  if (_pingTimer) _pingTimer->stop();
  QWebSocket* socket = _socket;
  _socket = nullptr;
  _pingTimer = nullptr;
  socket->disconnect(this);
  socket->deleteLater();
  if (_beforeDisconnect) _beforeDisconnect(this);
  if (_service) _service->_setClientConnected(false);
}

RemoteResult RemoteSocketClient::disconnect() {
  if (!_socket) return RemoteError{tr_(QStringLiteral("remoteErrorClientAlreadyDisconnected"))};
  _socket->close();
  // A host that never answers the close does not keep this device in Controller Mode.
  const int bound = _service ? _service->timings().clientOpenTimeoutMs : RemoteTimings{}.clientOpenTimeoutMs;
  QTimer::singleShot(bound, this, [this, socket = QPointer<QWebSocket>(_socket)] {
    if (!socket || socket != _socket) return;
    socket->abort();
    _onClose();
  });
  return std::nullopt;
}

void RemoteSocketClient::send(const QString& text) {
  if (!_socket) throw std::runtime_error("Client is already disconnected");
  _socket->sendTextMessage(text);
}
