#include "remote_socket_client.h"

#include <QAbstractSocket>
#include <QTimer>
#include <QWebSocket>
#include <stdexcept>
#include "core/async.h"
#include "remote_link_watch.h"
#include "remote_socket.h"
#include "services/remote_manager/pairing_code.h"
#include "services/remote_manager/remote_manager_service.h"
#include "services/remote_manager/remote_message.h"
#include "translations/app_translations.h"

RemoteSocketClient::RemoteSocketClient(RemoteManagerService* service) : RemoteClient(service) {}

RemoteSocketClient::~RemoteSocketClient() {
  if (_socket) {
    _socket->disconnect(this);
    _socket->abort();
  }
}

QString RemoteSocketClient::refusalMessage(const QString& closeReason) {
  if (closeReason == QLatin1String(RemoteCloseReasons::alreadyControlled)) return tr_(QStringLiteral("remoteErrorHostAlreadyControlled"));
  if (closeReason == QLatin1String(RemoteCloseReasons::hostItself)) return tr_(QStringLiteral("remoteErrorCannotConnectToHostItself"));
  if (closeReason == QLatin1String(RemoteCloseReasons::noClientInfo)) return tr_(QStringLiteral("remoteErrorClientInfoMissing"));
  const QString heldOff = QString::fromLatin1(RemoteCloseReasons::heldOff);
  const QString before = heldOff.section(QStringLiteral("%1"), 0, 0);
  const QString after = heldOff.section(QStringLiteral("%1"), 1);
  if (closeReason.startsWith(before) && closeReason.endsWith(after)) {
    bool ok = false;
    const int seconds = closeReason.mid(before.size(), closeReason.size() - before.size() - after.size()).toInt(&ok);
    if (ok && seconds > 0) return tr_(QStringLiteral("remoteErrorPairingHeldOff"), {QString::number(seconds)});
  }
  // A wrong code, and whatever an older host said with a bare refusal.
  return tr_(QStringLiteral("remoteErrorPairingRefused"));
}

QCoro::Task<RemoteResult> RemoteSocketClient::connect(QString hostId, Callback afterConnect, Callback beforeDisconnect,
                                                      MessageCallback incomingMessage) {
  if (_socket) co_return RemoteError{tr_(QStringLiteral("remoteErrorClientAlreadyConnected"))};
  const std::optional<QUrl> url = RemoteHostId::toUrl(hostId);
  if (!url) co_return RemoteError{tr_(QStringLiteral("remoteErrorHostIdInvalid"))};
  // The remembered Host ID has no code: sent as it is, the host would count it as a wrong guess.
  if (url->path().size() <= 1) co_return RemoteError{tr_(QStringLiteral("remoteErrorPairingCodeMissing"))};
  const RemoteTimings timings = _service ? _service->timings() : RemoteTimings{};
  _afterConnect = std::move(afterConnect);
  _beforeDisconnect = std::move(beforeDisconnect);
  _incomingMessage = std::move(incomingMessage);
  _opened = _closed = _closedHere = _serverNotActive = _disposed = false;
  _error.reset();
  _notice.reset();

  auto* socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
  _socket = socket;
  socket->setMaxAllowedIncomingFrameSize(RemoteLimits::maxFrameBytes);
  socket->setMaxAllowedIncomingMessageSize(RemoteLimits::maxFrameBytes);
  QObject::connect(socket, &QWebSocket::connected, this, [this] {
    logPrintDebug(QStringLiteral("CLIENT: onOpen"));
    _opened = true;
    // Anything the host delivers shows it is there, a large message still coming included, and so
    // does its taking more of a large message this device sends: a pong queued behind a document
    // is late, not missing. A host that pings too often, or does not read its answers, is left.
    const RemoteBudget budget = _service ? _service->budget() : RemoteBudget{};
    _watch = new RemoteLinkWatch(_socket, _socket->findChild<QAbstractSocket*>(), RemoteLinkWatch::Heard::anyBytes,
                                 budget.pingsPerSecond, budget.queuedBytes, [this](const QString& why) { _drop(why); });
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

QString RemoteSocketClient::localAddress() const { return _socket ? RemoteSocket::addressText(_socket->localAddress()) : QString(); }

void RemoteSocketClient::_onMessage(const QString& frame) {
  // A line per message, not the message: documents travel whole in one.
  if (!RemoteFrames::isTickValues(frame)) logPrintDebug(QStringLiteral("CLIENT: onMessage, message: ") + RemoteFrames::summary(frame));
  if (frame == QLatin1String(RemoteFrames::closeRequestDispose)) {
    _disposed = true;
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
  const int silence = _service ? _service->timings().silenceMs : RemoteTimings{}.silenceMs;
  if (_watch && _watch->silentForMs() >= silence)
    return _drop(QStringLiteral("the host has sent nothing for %1 s").arg(silence / 1000.0));
  if (_watch) _watch->ask();
}

void RemoteSocketClient::_drop(const QString& why) {
  if (!_socket || _closed) return;
  logPrintError(QStringLiteral("CLIENT: onError, error: ") + why);
  if (!_error) _error = RemoteError{tr_(QStringLiteral("prompterErrorBrokenConnection"))};
  _socket->abort();
  _onClose();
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
                _socket->closeReason().left(RemoteLimits::reasonChars));
  if (code == RemoteCloseCodes::serverNotActive || _serverNotActive) {
    _error = RemoteError{tr_(QStringLiteral("remoteErrorServerNotActive"))};
  } else if (code == RemoteCloseCodes::policyViolation && !_closedHere) {
    _error = RemoteError{refusalMessage(_socket->closeReason())};
    _notice = Notice{_error->message, true};
  } else if (code == RemoteCloseCodes::tooMuchData) {
    // A document or a script past the link's limit; the senders on this side check for it first.
    const QString limit = QString::number(qint64(RemoteLimits::maxFrameBytes >> 20));
    _notice = Notice{tr_(QStringLiteral("remoteControllerModeMessageTooLargeMessage"), {limit}), true};
  } else if (_disposed) {
    _notice = Notice{tr_(QStringLiteral("remoteControllerModeHostStoppedMessage")), false};
  } else if (code == RemoteCloseCodes::goingAway && _socket->closeReason() == QLatin1String(RemoteCloseReasons::hostClosed)) {
    _notice = Notice{tr_(QStringLiteral("remoteControllerModeHostClosedMessage")), false};
  }
  if (_pingTimer) _pingTimer->stop();
  QWebSocket* socket = _socket;
  _socket = nullptr;
  _pingTimer = nullptr;
  _watch = nullptr;
  socket->disconnect(this);
  socket->deleteLater();
  if (_beforeDisconnect) _beforeDisconnect(this);
  if (_service) _service->_setClientConnected(false);
}

RemoteResult RemoteSocketClient::disconnect() {
  if (!_socket) return RemoteError{tr_(QStringLiteral("remoteErrorClientAlreadyDisconnected"))};
  _closedHere = true;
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
