#pragma once
// The host's side of the link: a WebSocket server on this device's address, on the first free
// port of 9060 to 9070, that lets in only links carrying this activation's pairing code.
#include <QList>
#include <QPointer>
#include <QString>
#include <memory>
#include <utility>
#include <qcoro/qcorotask.h>
#include "app_export.h"
#include "services/remote_manager/pairing_code.h"
#include "services/remote_manager/remote_base.h"
#include "services/remote_manager/remote_connection.h"
#include "services/remote_manager/remote_types.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QWebSocket>
#include <QWebSocketServer>

class APP_EXPORT RemoteServer : public RemoteBase {
  Q_OBJECT
 public:
  static constexpr quint16 firstPort = 9060;
  static constexpr quint16 lastPort = 9070;

  using RemoteBase::RemoteBase;
  static std::unique_ptr<RemoteServer> create(RemoteManagerService* service);

  // The Host ID ("address:port/CODE") and no error, or "" and the error.
  virtual QCoro::Task<std::pair<QString, RemoteResult>> activate(QString ipAddress,
                                                                  RemoteConnection::Callback afterConnect,
                                                                  RemoteConnection::Callback beforeDisconnect,
                                                                  RemoteConnection::MessageCallback incomingMessage) = 0;
  virtual RemoteResult deactivate() = 0;
  virtual bool holdsServer() const = 0;
  // Links still in their opening handshake.
  virtual int pendingHandshakes() const { return 0; }
};

class APP_EXPORT RemoteSocketServer : public RemoteServer {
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
  };

  RemoteResult _start(const QString& ipAddress, quint16 port);
  void _stop();
  void _onTcpConnection();
  void _admit(QTcpSocket* socket);
  void _makeRoom();
  void _dropHandshake(QTcpSocket* socket, const QString& why);
  void _onUpgraded();
  void _accept(QWebSocket* socket, const QString& socketId, QTcpSocket* transport);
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
