#pragma once
// The controller's side of the link: one WebSocket to the host's Host ID, kept alive by pings. The
// socket is the network module's (see RemoteTransport).
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include "app_export.h"
#include "services/remote_manager/remote_base.h"
#include "services/remote_manager/remote_types.h"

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
  // The network module's client; without the module, one whose connect fails with the reason.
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
  // This device closed the link (disconnect), rather than the host or the network.
  virtual bool closedHere() const { return false; }
};
