#pragma once
// The WebSocket behind RemoteClient.
#include <QPointer>
#include <QString>
#include <QWebSocket>
#include "services/remote_manager/remote_client.h"
#include "services/remote_manager/remote_manager_service.h"

class QTimer;
class RemoteLinkWatch;

class RemoteSocketClient : public RemoteClient {
  Q_OBJECT
 public:
  explicit RemoteSocketClient(RemoteManagerService* service);
  ~RemoteSocketClient() override;

  QCoro::Task<RemoteResult> connect(QString hostId, Callback afterConnect, Callback beforeDisconnect,
                                    MessageCallback incomingMessage) override;
  RemoteResult disconnect() override;
  void send(const QString& text) override;
  bool holdsSocket() const override { return _socket != nullptr; }
  QString localAddress() const override;
  std::optional<Notice> closeNotice() const override { return _notice; }
  bool closedHere() const override { return _closedHere; }

  // The text a controller shows for a host's refusal, from its close reason.
  static QString refusalMessage(const QString& closeReason);

 private:
  void _onMessage(const QString& frame);
  void _onClose();
  void _ping();
  // Ends a link whose host has gone silent or costs too much, as a broken one ends.
  void _drop(const QString& why);

  QPointer<QWebSocket> _socket;
  QTimer* _pingTimer = nullptr;
  RemoteLinkWatch* _watch = nullptr;  // the socket's, while it is open
  bool _opened = false;
  bool _closed = false;
  bool _closedHere = false;
  bool _serverNotActive = false;
  bool _disposed = false;
  RemoteResult _error;
  std::optional<Notice> _notice;
  Callback _afterConnect, _beforeDisconnect;
  MessageCallback _incomingMessage;
};
