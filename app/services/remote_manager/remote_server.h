#pragma once
// The host's side of the link: a WebSocket server on this device's address, on the first free
// port of 9060 to 9070, that lets in only links carrying this activation's pairing code.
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
  bool holdsServer() const override { return _server != nullptr; }
  quint16 port() const;

 private:
  RemoteResult _start(const QString& ipAddress, quint16 port);
  void _onNewConnection();
  void _accept(QWebSocket* socket);
  void _closeLater(QWebSocket* socket, int code, const QString& reason, int ms);
  void _logState(const QString& head) const;

  QPointer<QWebSocketServer> _server;
  QString _pairingCode;
  FailureLimiter _failures;
  RemoteConnection::Callback _afterConnect, _beforeDisconnect;
  RemoteConnection::MessageCallback _incomingMessage;
  int _socketIds = 0;
};
