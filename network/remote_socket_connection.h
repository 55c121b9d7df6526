#pragma once
// A link the WebSocket server accepted.
#include <QElapsedTimer>
#include <QString>
#include "services/remote_manager/remote_connection.h"
#include "services/remote_manager/remote_manager_service.h"

class QAbstractSocket;
class QWebSocket;
class RemoteLinkWatch;

class RemoteSocketConnection : public RemoteConnection {
  Q_OBJECT
 public:
  // Takes the accepted socket, registers itself and runs afterConnect. The socket's transport,
  // when given, tells that bytes arrive before a whole frame has.
  RemoteSocketConnection(RemoteManagerService* service, QString connectionId, QWebSocket* socket, QAbstractSocket* transport,
                         qint64 admittedAtMs, const Callback& afterConnect, Callback beforeDisconnect,
                         MessageCallback incomingMessage);

  QString peerAddress() const override;
  void send(const QString& text) override;
  void dispose() override;
  void close(int code, const QString& reason) override;
  void drop(const QString& why) override;
  void onPaired() override;
  QWebSocket* socket() const { return _socket; }

 private:
  void _onClose();
  void _look();
  QWebSocket* _socket;
  RemoteLinkWatch* _watch;
  QElapsedTimer _pinged;
  bool _closed = false;
};
