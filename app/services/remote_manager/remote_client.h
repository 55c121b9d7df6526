#pragma once
// The controller's side of the link: one WebSocket to the host's Host ID, kept alive by pings.
#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include "app_export.h"
#include "services/remote_manager/remote_base.h"
#include "services/remote_manager/remote_types.h"

class QTimer;
#include <QWebSocket>

class APP_EXPORT RemoteClient : public RemoteBase {
  Q_OBJECT
 public:
  using Callback = std::function<void(RemoteClient*)>;
  using MessageCallback = std::function<void(RemoteClient*, const QString& frame)>;

  // What the host said when it ended an open link: a text for the user, and whether it is an error.
  struct Notice {
    QString text;
    bool isError = true;
  };

  using RemoteBase::RemoteBase;
  static std::unique_ptr<RemoteClient> create(RemoteManagerService* service);
  ConnectionTypes connectionType() const { return ConnectionTypes::socket; }

  // Waits for the link to open (bounded) and then for an early refusal; none when connected.
  virtual QCoro::Task<RemoteResult> connect(QString hostId, Callback afterConnect, Callback beforeDisconnect,
                                            MessageCallback incomingMessage) = 0;
  virtual RemoteResult disconnect() = 0;
  // Throws std::runtime_error("Client is already disconnected") without a socket.
  virtual void send(const QString& text) = 0;
  virtual bool holdsSocket() const = 0;
  // The address this device's end of the link has: the one its traffic really leaves from.
  virtual QString localAddress() const = 0;
  // Set once the link has closed: none when it broke or this device closed it.
  virtual std::optional<Notice> closeNotice() const { return std::nullopt; }
};

class APP_EXPORT RemoteSocketClient : public RemoteClient {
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

  // The text a controller shows for a host's refusal, from its close reason.
  static QString refusalMessage(const QString& closeReason);

 private:
  void _onMessage(const QString& frame);
  void _onClose();
  void _ping();

  QPointer<QWebSocket> _socket;
  QTimer* _pingTimer = nullptr;
  QElapsedTimer _heard;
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
