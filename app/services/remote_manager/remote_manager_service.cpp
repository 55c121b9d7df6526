#include "services/remote_manager/remote_manager_service.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QUuid>
#include "core/async.h"
#include "core/navigator.h"
#include "core/prompts.h"
#include "core/utils/misc_helper.h"
#include "core/utils/network_address.h"
#include "core/utils/network_transport.h"
#include "core/utils/platform_helper.h"
#include "globals/controllers/app_logger.h"
#include "services/remote_manager/remote_client.h"
#include "services/remote_manager/remote_connection.h"
#include "services/remote_manager/remote_server.h"
#include "translations/app_translations.h"

namespace {
RemoteManagerService::Hooks& hookSlot() {
  static RemoteManagerService::Hooks hooks;
  return hooks;
}

RemoteError translated(const char* key) { return RemoteError{tr_(QString::fromLatin1(key))}; }
}  // namespace

void RemoteManagerService::setHooks(Hooks hooks) { hookSlot() = std::move(hooks); }
const RemoteManagerService::Hooks& RemoteManagerService::hooks() { return hookSlot(); }

RemoteManagerService::RemoteManagerService(AppLogger* logger, QObject* parent)
    : QObject(parent), _logger(logger), _instanceId(QUuid::createUuid().toString(QUuid::WithoutBraces)),
      _addressProvider(&NetworkAddress::localIpv4), _clock(steadyClock()) {
  // Only the event loop's end can still send the close frames: the service itself goes later.
  if (QCoreApplication* app = QCoreApplication::instance())
    connect(app, &QCoreApplication::aboutToQuit, this, &RemoteManagerService::closeLinksForQuit);
}

void RemoteManagerService::closeLinksForQuit() {
  const QList<RemoteConnection*> links = _connections;
  for (RemoteConnection* c : links) c->close(RemoteCloseCodes::goingAway, QString::fromLatin1(RemoteCloseReasons::hostClosed));
  if (_client && _client->holdsSocket()) _client->disconnect();
}

RemoteManagerService::~RemoteManagerService() {
  // The transport objects call back into the service while they go: they go first.
  _client.reset();
  _server.reset();
  for (RemoteConnection* c : _connections) c->disconnect(this);
}

void RemoteManagerService::setServerBusy(bool busy) {
  if (_serverBusy == busy) return;
  _serverBusy = busy;
  Q_EMIT serverBusyChanged(busy);
  Q_EMIT stateChanged();
}

void RemoteManagerService::setClientBusy(bool busy) {
  if (_clientBusy == busy) return;
  _clientBusy = busy;
  Q_EMIT clientBusyChanged(busy);
  Q_EMIT stateChanged();
}

void RemoteManagerService::setClientHostId(const QString& hostId) {
  if (_clientHostId == hostId) return;
  _clientHostId = hostId;
  Q_EMIT clientHostIdChanged(hostId);
  Q_EMIT stateChanged();
}

void RemoteManagerService::_setServerActive(bool active) {
  if (_serverActive == active) return;
  _serverActive = active;
  Q_EMIT serverActiveChanged(active);
  Q_EMIT stateChanged();
}

void RemoteManagerService::_setClientConnected(bool connected) {
  _clientLinkOpen = connected;
  if (!connected) _clientAccepted = false;
  // An open link is not yet a controller: the host may still refuse it.
  _publishClientConnected(connected && _clientAccepted);
}

void RemoteManagerService::_publishClientConnected(bool connected) {
  if (_clientConnected == connected) return;
  _clientConnected = connected;
  Q_EMIT clientConnectedChanged(connected);
  Q_EMIT stateChanged();
}

void RemoteManagerService::_registerConnection(RemoteConnection* connection) {
  if (connectionById(connection->id())) return;
  _connections.append(connection);
  _updateHub.update(QString::fromLatin1(widgetIdServerConnectionsDirty));
  Q_EMIT serverConnectionsChanged();
  Q_EMIT stateChanged();
}

void RemoteManagerService::_unregisterConnection(RemoteConnection* connection) {
  if (!_connections.removeOne(connection)) return;
  if (_pairedConnection == connection) _pairedConnection.clear();
  _updateHub.update(QString::fromLatin1(widgetIdServerConnectionsDirty));
  Q_EMIT serverConnectionsChanged();
  Q_EMIT stateChanged();
}

RemoteConnection* RemoteManagerService::connectionById(const QString& id) const {
  for (RemoteConnection* c : _connections)
    if (c->id() == id) return c;
  return nullptr;
}

RemoteConnection* RemoteManagerService::pairedConnection() const {
  RemoteConnection* paired = _pairedConnection.data();
  // A link the host refuses (Host Mode ending) is no longer anybody's controller.
  return paired && !paired->isRefused() && _connections.contains(paired) ? paired : nullptr;
}

int RemoteManagerService::unpairedLinks() const {
  int count = _server ? _server->pendingHandshakes() : 0;
  for (RemoteConnection* c : _connections)
    if (!isAccepted(c)) ++count;
  return count;
}

bool RemoteManagerService::hasAcceptedConnections() const { return pairedConnection() != nullptr; }

QCoro::Task<std::pair<QString, RemoteResult>> RemoteManagerService::activateServer(QString ipAddress) {
  using Answer = std::pair<QString, RemoteResult>;
  if (_server && _server->holdsServer() && _serverActive) co_return Answer{QString(), translated("remoteErrorHostAlreadyActivated")};
  if (_client && _client->holdsSocket() && _clientConnected)
    co_return Answer{QString(), translated("remoteErrorCannotSimulaneouslyActivateHostController")};
  if (_server) co_return Answer{QString(), translated("remoteErrorHostAlreadyActivated")};  // one is starting
  QPointer<RemoteManagerService> self(this);
  _server = RemoteServer::create(this);
  RemoteServer* server = _server.get();
  // Named callbacks, copied into the call: GCC 12 destroys a coroutine's temporary arguments twice.
  const RemoteConnection::Callback afterConnect = [this](RemoteConnection* c) { _onServerAfterConnect(c); };
  const RemoteConnection::Callback beforeDisconnect;
  const RemoteConnection::MessageCallback incoming = [this](RemoteConnection* c, const QString& frame) {
    _onServerIncomingMessage(c, frame);
  };
  auto answer = co_await server->activate(ipAddress, afterConnect, beforeDisconnect, incoming);
  if (!self) co_return answer;
  if (answer.second) {
    if (_server.get() == server) _server.reset();
    co_return Answer{QString(), answer.second};
  }
  _serverHostId = answer.first;
  Q_EMIT serverHostIdChanged(_serverHostId);
  Q_EMIT stateChanged();
  co_return answer;
}

RemoteResult RemoteManagerService::deactivateServer() {
  if (!_server || !_server->holdsServer() || !_serverActive) return translated("remoteErrorHostAlreadyDeactivated");
  if (RemoteResult error = _server->deactivate()) return error;
  // The server object goes on the next turn: its timers may still be delivering.
  _server.release()->deleteLater();
  _serverHostId.clear();
  Q_EMIT serverHostIdChanged(_serverHostId);
  Q_EMIT stateChanged();
  return std::nullopt;
}

void RemoteManagerService::_onClientClosed(RemoteClient* client) {
  // A refused connect answers its own error.
  if (_clientConnecting) return;
  const std::optional<RemoteClient::Notice> notice = client->closeNotice();
  _clientCloseNotice = notice ? std::optional<QString>(notice->text) : std::nullopt;
  // A prompter that closes with the link shows the notice itself once it has gone.
  Navigator* navigator = Navigator::instance();
  if (navigator && navigator->currentRoute() == QLatin1String("/prompter")) return;
  if (notice)
    MiscHelper::showSnackbar(notice->text, notice->isError ? MiscHelperSnackbarTypes::error : MiscHelperSnackbarTypes::info);
  else if (!client->closedHere())
    // Broken while nothing ran over it: the remote screen's "Connected" falls, and this says why.
    MiscHelper::showSnackbar(tr_(QStringLiteral("remoteControllerModeConnectionLostMessage")), MiscHelperSnackbarTypes::error);
}

QCoro::Task<RemoteResult> RemoteManagerService::connectClient(QString hostId) {
  if (_clientConnecting || (_client && _client->holdsSocket())) co_return translated("remoteErrorClientAlreadyConnected");
  if (_serverActive || _server) co_return translated("remoteErrorCannotSimulaneouslyActivateHostController");
  if (hostId.trimmed().isEmpty()) co_return translated("remoteErrorEnterHostId");
  QPointer<RemoteManagerService> self(this);
  _clientConnecting = true;
  _clientAccepted = false;
  _clientRefusal.reset();
  _clientCloseNotice.reset();
  if (_client) _client.release()->deleteLater();  // a link that has closed
  _sentDocumentPaths.clear();
  _client = RemoteClient::create(this);
  RemoteClient* client = _client.get();
  // Named callbacks, copied into the call: GCC 12 destroys a coroutine's temporary arguments twice.
  const RemoteClient::Callback afterConnect;
  const RemoteClient::Callback beforeDisconnect = [this](RemoteClient* closed) {
    _onClientClosed(closed);
    // What was sent on this link may be saved back on this link only.
    if (_client.get() == closed) _sentDocumentPaths.clear();
    // A link that closes after it was made is dropped here; a failed connect drops its own.
    QTimer::singleShot(0, this, [this, closed] {
      if (!_clientConnecting && _client.get() == closed) _client.release()->deleteLater();
    });
  };
  const RemoteClient::MessageCallback incoming = [this](RemoteClient*, const QString& frame) {
    _onClientIncomingMessage(frame);
  };
  RemoteResult error = co_await client->connect(hostId, afterConnect, beforeDisconnect, incoming);
  if (!self) co_return error;
  if (!error) error = co_await _awaitVerdict(client);
  if (!self) co_return error;
  _clientConnecting = false;
  if (error && _client.get() == client) _client.release()->deleteLater();
  co_return error;
}

QCoro::Task<RemoteResult> RemoteManagerService::_awaitVerdict(RemoteClient* client) {
  // A second controller would otherwise read "connected" until the host asks it to leave.
  QPointer<RemoteManagerService> self(this);
  QPointer<RemoteClient> held(client);
  QElapsedTimer waited;
  waited.start();
  constexpr int step = 10;
  while (self && held && held->holdsSocket() && !_clientAccepted && !_clientRefusal &&
         waited.elapsed() < _timings.clientVerdictMs)
    co_await delay(step);
  if (!self) co_return RemoteError{QStringLiteral("Client has gone")};
  if (_clientRefusal) {
    // The host's own words, in its language, as they are shown when it asks a controller to leave.
    if (held && held->holdsSocket()) held->disconnect();
    co_return RemoteError{*_clientRefusal, false};
  }
  if (!held || !held->holdsSocket()) {
    if (held)
      if (const std::optional<RemoteClient::Notice> notice = held->closeNotice()) co_return RemoteError{notice->text};
    co_return RemoteError{tr_(QStringLiteral("remoteControllerModeConnectionLostMessage"))};
  }
  _clientAccepted = true;
  _publishClientConnected(_clientLinkOpen);
  co_return std::nullopt;
}

RemoteResult RemoteManagerService::disconnectClient() {
  if (!_client || !_client->holdsSocket() || !_clientConnected) return translated("remoteErrorClientAlreadyDisconnected");
  // The client is dropped when the close arrives; clientConnected falls then.
  return _client->disconnect();
}

QCoro::Task<std::pair<QString, RemoteResult>> RemoteManagerService::getId() {
  QString address;
  try {
    address = _addressProvider ? _addressProvider() : QString();
#ifdef Q_OS_WIN
    if (address.isEmpty()) address = co_await PlatformHelper::windowsTroubleshootGetId();
#endif
  } catch (...) {
    // The platform could not say: to the user that is an address not available.
    if (_logger) _logger->e(QStringLiteral("ERROR -> getId: the address lookup failed: ") + currentExceptionText());
    address.clear();
  }
  if (address.isEmpty()) {
    // Without the network module no interface could be listed: that is the reason to give.
    if (!NetworkTransport::module())
      co_return std::pair<QString, RemoteResult>{QString(), RemoteError{NetworkTransport::unavailableText(), false}};
    co_return std::pair<QString, RemoteResult>{QString(), translated("remoteErrorWifiIpNotAvailable")};
  }
  co_return std::pair<QString, RemoteResult>{address, std::nullopt};
}

void RemoteManagerService::_sendTo(const QString& connectionId, const RemoteMessage& message) {
  if (RemoteConnection* c = connectionById(connectionId)) c->send(message.toJson());
}

void RemoteManagerService::_clientSend(const RemoteMessage& message) {
  if (!_client) throw std::runtime_error("Client is already disconnected");
  _client->send(message.toJson());
}

namespace {
RemoteMessage commandMessage(const QString& data) {
  Json payload = Json::object();
  payload["command"] = RemoteActions::prompterCommand;
  payload["data"] = toStd(data);
  return {QString::fromLatin1(RemoteActions::prompterCommand), payload};
}
}  // namespace

void RemoteManagerService::serverSendCommand(const QString& data) {
  if (RemoteConnection* controller = pairedConnection()) controller->send(commandMessage(data).toJson());
}

void RemoteManagerService::clientSendCommand(const QString& data) { _clientSend(commandMessage(data)); }

void RemoteManagerService::serverSendTickValues(bool isPaused, int speedIndex, bool isMoveDownward, double pos) {
  if (RemoteConnection* controller = pairedConnection())
    controller->send(RemoteFrames::encodeTickValues({isPaused, speedIndex, isMoveDownward, pos}));
}

void RemoteManagerService::clientSendDocumentRequest() {
  _clientSend({QString::fromLatin1(RemoteActions::documentRequest), Json::object()});
}

RemoteError RemoteManagerService::documentTooLargeError() {
  return RemoteError{tr_(QStringLiteral("remoteErrorDocumentTooLarge"), {QString::number(qint64(RemoteLimits::maxFrameBytes >> 20))}),
                     false};
}

RemoteResult RemoteManagerService::clientRemoteSendDocumentRequest(const Json& payload) {
  // Sent anyway, it would close the link: the host takes no larger frame.
  const QString frame = RemoteMessage{QString::fromLatin1(RemoteActions::remoteSendDocumentRequest), payload}.toJson();
  if (!RemoteFrames::fitsPeer(RemoteFrames::utf8Bytes(frame))) return documentTooLargeError();
  if (!_client) throw std::runtime_error("Client is already disconnected");
  _client->send(frame);
  if (payload.is_object() && payload.contains("path") && payload["path"].is_string())
    _sentDocumentPaths.insert(fromStd(payload["path"].get<std::string>()));
  return std::nullopt;
}

RemoteResult RemoteManagerService::serverSaveRemoteRemoteDocumentRequest(const Json& payload) {
  RemoteConnection* controller = pairedConnection();
  if (!controller) return std::nullopt;
  const QString frame = RemoteMessage{QString::fromLatin1(RemoteActions::serverSaveRemoteDocumentRequest), payload}.toJson();
  if (!RemoteFrames::fitsPeer(RemoteFrames::utf8Bytes(frame))) return documentTooLargeError();
  controller->send(frame);
  return std::nullopt;
}

void RemoteManagerService::serverSetPrompterCommandListener(const QObject* owner,
                                                            std::function<void(const QString&)> listener) {
  serverPrompterCommandListener = std::move(listener);
  _serverListenerOwner = owner;
}

void RemoteManagerService::serverRemovePrompterCommandListener(const QObject* owner) {
  if (owner && owner != _serverListenerOwner) return;
  serverPrompterCommandListener = {};
  _serverListenerOwner = nullptr;
}

void RemoteManagerService::clientAddPrompterCommandListener(CommandListener commandListener,
                                                            TickValuesListener tickValuesListener, const QObject* owner) {
  _clientPrompterCommandListener = std::move(commandListener);
  _clientTickValuesListener = std::move(tickValuesListener);
  _clientListenerOwner = owner;
}

void RemoteManagerService::clientRemovePrompterCommandListener(const QObject* owner) {
  if (owner && owner != _clientListenerOwner) return;
  _clientPrompterCommandListener = {};
  _clientTickValuesListener = {};
  _clientListenerOwner = nullptr;
}

bool RemoteManagerService::closePrompterIfOpened() {
  Navigator* navigator = Navigator::instance();
  if (!navigator || navigator->currentRoute() != QLatin1String("/prompter")) return false;
  for (int open = Prompts::instance().openCount(); open > 0; --open) Prompts::instance().closeTop();
  navigator->back();
  return true;
}

QString RemoteManagerService::getServerConnectionsDisplayId() const {
  // Not what a controller says of itself: a laptop on two networks names one and speaks from the
  // other, and a peer may name anything.
  const RemoteConnection* controller = pairedConnection();
  return controller ? controller->peerAddress() : tr_(QStringLiteral("placeholderNone"));
}

QString RemoteManagerService::getServerConnectionsClientInfo() const {
  // Written at each link's start and end: the listing stays short when many links are open.
  QStringList entries;
  for (RemoteConnection* c : _connections.mid(0, RemoteLimits::loggedConnections))
    entries.append(QStringLiteral("[id: ") + c->id() + QStringLiteral(", clientId: ") + c->clientId() +
                   QStringLiteral(", instanceId: ") + c->instanceId() + QLatin1Char(']'));
  if (_connections.size() > RemoteLimits::loggedConnections)
    entries.append(QStringLiteral("and %1 more").arg(_connections.size() - RemoteLimits::loggedConnections));
  return entries.join(QStringLiteral(", "));
}
