#pragma once
// The hub of remote control: Host Mode (this device is driven through its server) or Controller
// Mode (this device drives another through its client), never both; the state the screens watch;
// the remote actions, their dispatch and the listener slots of the prompter and the editor.
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <qcoro/qcorotask.h>
#include "app_export.h"
#include "core/clock.h"
#include "core/json_util.h"
#include "core/update_hub.h"
#include "services/remote_manager/remote_message.h"
#include "services/remote_manager/remote_types.h"

class AppLogger;
class ClientRequestSetupCommand;
class RemoteClient;
class RemoteConnection;
class RemoteServer;

class APP_EXPORT RemoteManagerService : public QObject {
  Q_OBJECT
 public:
  static constexpr const char* widgetIdServerConnectionsDirty = "widgetIdServerConnectionsDirty";

  explicit RemoteManagerService(AppLogger* logger, QObject* parent = nullptr);
  ~RemoteManagerService() override;

  // What the host side asks of screens this service does not know; the application sets them.
  struct Hooks {
    // The open document's JSON text and the active script's cursor offset; none without a document.
    std::function<std::optional<std::pair<QString, int>>()> hostDocument;
    // Opens a document sent by the controller over link, which is destroyed when the link goes;
    // none when opened, else the reason.
    std::function<QCoro::Task<std::optional<QString>>(Json payload, QObject* link)> openDocumentFromRemote;
    // Opens the host's prompter for a controller's run.
    std::function<void(const ClientRequestSetupCommand& command)> setupPrompter;
  };
  static void setHooks(Hooks hooks);
  static const Hooks& hooks();

  // Seams, set before a mode starts: this device's address ("" when none), the waits, the clock.
  using AddressProvider = std::function<QString()>;
  void setAddressProvider(AddressProvider provider) { _addressProvider = std::move(provider); }
  void setTimings(const RemoteTimings& timings) { _timings = timings; }
  const RemoteTimings& timings() const { return _timings; }
  void setBudget(const RemoteBudget& budget) { _budget = budget; }
  const RemoteBudget& budget() const { return _budget; }
  void setClock(Clock clock) { _clock = std::move(clock); }
  const Clock& clock() const { return _clock; }

  const QString& instanceId() const { return _instanceId; }
  AppLogger* logger() const { return _logger; }
  UpdateHub& updateHub() { return _updateHub; }

  // Observed state.
  bool serverActive() const { return _serverActive; }
  const QString& serverHostId() const { return _serverHostId; }
  bool clientConnected() const { return _clientConnected; }
  bool serverBusy() const { return _serverBusy; }
  bool clientBusy() const { return _clientBusy; }
  const QString& clientHostId() const { return _clientHostId; }
  void setServerBusy(bool busy);
  void setClientBusy(bool busy);
  void setClientHostId(const QString& hostId);
  const QList<RemoteConnection*>& serverConnections() const { return _connections; }
  RemoteConnection* connectionById(const QString& id) const;
  // The link that paired and is still up, or nullptr: the controller. Every other link is refused
  // while it is there, whatever it says of itself.
  RemoteConnection* pairedConnection() const;
  bool isAccepted(const RemoteConnection* connection) const { return connection && connection == pairedConnection(); }
  bool hasAcceptedConnections() const;
  // Links in their opening handshake and links not (or no longer) the paired controller's.
  int unpairedLinks() const;
  // The files sent to the host on the present link; a new link starts with none.
  const QSet<QString>& sentDocumentPaths() const { return _sentDocumentPaths; }
  bool isServerActive() const { return serverActive(); }
  bool isClientConnected() const { return clientConnected(); }
  QString hostId() const { return _clientHostId; }  // the Host ID typed on this device

  // Mode changes answer their error instead of throwing.
  QCoro::Task<std::pair<QString, RemoteResult>> activateServer(QString ipAddress);
  RemoteResult deactivateServer();
  QCoro::Task<RemoteResult> connectClient(QString hostId);
  RemoteResult disconnectClient();
  QCoro::Task<std::pair<QString, RemoteResult>> getId();

  // Senders; the client ones need a held client (check clientConnected first).
  void serverSendCommand(const QString& data);
  void clientSendCommand(const QString& data);
  void serverSendTickValues(bool isPaused, int speedIndex, bool isMoveDownward, double pos);
  void clientSendDocumentRequest();
  // A file larger than one frame of the link is not sent: the answer says so, and the link stays.
  RemoteResult clientRemoteSendDocumentRequest(const Json& payload);
  RemoteResult serverSaveRemoteRemoteDocumentRequest(const Json& payload);
  // "This document is too large to send to the other device", with the link's limit.
  static RemoteError documentTooLargeError();

  // Listener slots: one callback each, or none. The host's document comes with an error in place
  // of the document when the host could not send it.
  std::function<void(std::optional<QString> jsonDocument, std::optional<int> editorCursorOffset,
                      std::optional<QString> error)>
      documentListener;
  std::function<void(std::optional<QString> errorMessage)> remoteSendDocumentListener;
  std::function<void(const QString& data)> serverPrompterCommandListener;
  using CommandListener = std::function<void(const QString& data)>;
  using TickValuesListener = std::function<void(const RemoteTickValues& values)>;
  // The prompter roles set their slots with themselves as owner: a prompter that closes after the
  // next one opened clears nothing of the new one's.
  void serverSetPrompterCommandListener(const QObject* owner, std::function<void(const QString&)> listener);
  void clientAddPrompterCommandListener(CommandListener commandListener, TickValuesListener tickValuesListener,
                                        const QObject* owner = nullptr);
  void clientRemovePrompterCommandListener(const QObject* owner = nullptr);
  void serverRemovePrompterCommandListener(const QObject* owner = nullptr);
  void clientRemoveDocumentListener() { documentListener = {}; }
  void clientRemoveRemoteSendDocumentListener() { remoteSendDocumentListener = {}; }

  bool closePrompterIfOpened();
  // The application quits: each controller is told that the host closed, the host is told that
  // this controller left, each in the link's close.
  void closeLinksForQuit();
  // The addresses the paired links come from, as this device sees them.
  QString getServerConnectionsDisplayId() const;
  // What the host said when it last ended this controller's open link; none when it broke.
  const std::optional<QString>& clientCloseNotice() const { return _clientCloseNotice; }
  QString getServerConnectionsClientInfo() const;

  // For the transport objects.
  void _setServerActive(bool active);
  // The controller's link opened or closed; it shows as connected once the host has accepted it.
  void _setClientConnected(bool connected);
  void _registerConnection(RemoteConnection* connection);
  // Lines about what peers send and about links coming and going go to the log at a bounded
  // rate, each cut to a line's length: a peer that floods the host cannot grow the log file
  // without end.
  void _logPeerLine(bool error, const QString& text);
  void _logPeerError(const QString& text) { _logPeerLine(true, text); }
  void _unregisterConnection(RemoteConnection* connection);
  QString _nextConnectionId() { return QString::number(++_connectionIds); }
  // What a link delivers (remote_manager_dispatch.cpp): every frame is checked here, whatever carried it.
  void _onServerAfterConnect(RemoteConnection* connection);
  void _onServerIncomingMessage(RemoteConnection* connection, const QString& frame);
  void _onClientIncomingMessage(const QString& frame);

 Q_SIGNALS:
  void serverActiveChanged(bool active);
  void serverHostIdChanged(const QString& hostId);
  void clientConnectedChanged(bool connected);
  void serverBusyChanged(bool busy);
  void clientBusyChanged(bool busy);
  void clientHostIdChanged(const QString& hostId);
  void serverConnectionsChanged();
  // Any of the above.
  void stateChanged();

 private:
  // remote_manager_dispatch.cpp
  void _serverDispatch(RemoteConnection* connection, RemoteMessage& message);
  void _serverClientInfo(RemoteConnection* connection, const Json& payload);
  void _askToLeave(RemoteConnection* connection, const QString& reasonKey, const char* closeReason);
  void _onClientClosed(RemoteClient* client);
  void _publishClientConnected(bool connected);
  QCoro::Task<RemoteResult> _awaitVerdict(RemoteClient* client);
  void _serverPrompterCommand(const Json& payload);
  QCoro::Task<> _serverDocumentRequest(QString connectionId);
  QCoro::Task<> _serverRemoteSendDocument(QString connectionId, Json payload);
  QCoro::Task<> _clientDispatch(RemoteMessage message);
  QCoro::Task<> _clientSaveBack(Json payload);
  void _sendTo(const QString& connectionId, const RemoteMessage& message);
  void _clientSend(const RemoteMessage& message);
  void _logFrameError(const QString& where, const QString& error);

  AppLogger* _logger;
  QString _instanceId;
  AddressProvider _addressProvider;
  RemoteTimings _timings;
  RemoteBudget _budget;
  Clock _clock;
  std::unique_ptr<RemoteServer> _server;
  std::unique_ptr<RemoteClient> _client;
  bool _serverActive = false;
  QString _serverHostId;
  bool _clientConnected = false;
  bool _clientConnecting = false;
  bool _clientLinkOpen = false;
  bool _clientAccepted = false;
  std::optional<QString> _clientRefusal;  // the host's reason, when it refused a connect under way
  bool _serverBusy = false;
  bool _clientBusy = false;
  QString _clientHostId;
  QList<RemoteConnection*> _connections;
  QPointer<RemoteConnection> _pairedConnection;
  int _connectionIds = 0;
  QSet<QString> _sentDocumentPaths;
  std::optional<QString> _clientCloseNotice;
  CommandListener _clientPrompterCommandListener;
  TickValuesListener _clientTickValuesListener;
  const QObject* _serverListenerOwner = nullptr;
  const QObject* _clientListenerOwner = nullptr;
  UpdateHub _updateHub;
  qint64 _peerLogWindowStart = -1;
  int _peerLogLines = 0;
  int _peerLogSkipped = 0;
};
