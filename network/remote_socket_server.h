#pragma once
// The WebSocket server behind RemoteServer: the listening socket, the handshakes and the links it accepts.
#include <QList>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWebSocket>
#include <QWebSocketServer>
#include "services/remote_manager/pairing_code.h"
#include "services/remote_manager/remote_manager_service.h"
#include "services/remote_manager/remote_server.h"

class RemoteSocketServer : public RemoteServer {
  Q_OBJECT
 public:
  explicit RemoteSocketServer(RemoteManagerService* service);
  ~RemoteSocketServer() override;

  QCoro::Task<std::pair<QString, RemoteResult>> activate(QString ipAddress, RemoteConnection::Callback afterConnect,
                                                          RemoteConnection::Callback beforeDisconnect,
                                                          RemoteConnection::MessageCallback incomingMessage) override;
  RemoteResult deactivate() override;
  bool holdsServer() const override { return _listener != nullptr; }
  int pendingHandshakes() const override;
  quint16 port() const;

 private:
  // A link from its first byte until its handshake is done, with the id it will keep.
  struct Handshake {
    QPointer<QTcpSocket> socket;
    QString id;
    qint64 admittedAtMs = 0;
  };

  RemoteResult _start(const QString& ipAddress, quint16 port);
  void _stop();
  void _onTcpConnection();
  void _admit(QTcpSocket* socket);
  void _makeRoom();
  void _dropHandshake(QTcpSocket* socket, const QString& why);
  void _onUpgraded();
  void _accept(QWebSocket* socket, const QString& socketId, QTcpSocket* transport, qint64 admittedAtMs);
  void _closeLater(QWebSocket* socket, int code, const QString& reason, int ms);
  void _logState(const QString& head) const;

  // The listening socket is this object's own, so that the links it accepted outlive it: they
  // close on the controller's side after the host's request, not all at once.
  QPointer<QTcpServer> _listener;
  QPointer<QWebSocketServer> _upgrader;
  QList<Handshake> _handshakes;
  QString _pairingCode;
  FailureLimiter _failures;
  RemoteConnection::Callback _afterConnect, _beforeDisconnect;
  RemoteConnection::MessageCallback _incomingMessage;
  int _socketIds = 0;
};
