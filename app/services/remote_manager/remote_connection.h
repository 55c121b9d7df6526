#pragma once
// One controller link accepted by the host, kept in the service's serverConnections under its id.
#include <QString>
#include <functional>
#include "app_export.h"
#include "core/json_util.h"
#include "services/remote_manager/remote_base.h"
#include "services/remote_manager/remote_types.h"

class APP_EXPORT RemoteConnection : public RemoteBase {
  Q_OBJECT
 public:
  using Callback = std::function<void(RemoteConnection*)>;
  using MessageCallback = std::function<void(RemoteConnection*, const QString& frame)>;

  RemoteConnection(RemoteManagerService* service, QString id);

  const QString& id() const { return _id; }
  const QString& clientId() const { return _clientId; }
  const QString& instanceId() const { return _instanceId; }
  const QString& profileMode() const { return _profileMode; }
  bool hasClientInfo() const { return _hasClientInfo; }
  // A link that failed a check: it acts on nothing and the host closes it.
  bool isRefused() const { return _refused; }
  void setRefused();

  void registerConnection();
  void unregisterConnection();
  // "clientId" and "instanceId" texts are required, "profileMode" defaults to "main". Throws
  // std::invalid_argument, storing nothing, on a payload of the wrong form.
  void updateClientInfo(const Json& payload);
  // Asks every controller to close its link.
  static void clear(RemoteManagerService* service);

  // The address the link really comes from.
  virtual QString peerAddress() const = 0;
  virtual void send(const QString& text) = 0;
  virtual void dispose() = 0;
  // The host's own end of a link it refuses.
  virtual void close(int code, const QString& reason) = 0;
  // Ends a link that is gone or costs too much at once, as a broken one ends; why goes to the log.
  virtual void drop(const QString& why) { close(RemoteCloseCodes::goingAway, why); }
  // The link became the paired controller's: it may now carry documents.
  virtual void onPaired() {}
  // When its first byte came (steadyClock); its client information is due within the time limit from then.
  qint64 admittedAtMs() const { return _admittedAtMs; }

 protected:
  qint64 _admittedAtMs = -1;
  Callback _beforeDisconnect;
  MessageCallback _incomingMessage;

 private:
  QString _id, _clientId, _instanceId, _profileMode;
  bool _hasClientInfo = false;
  bool _refused = false;
};
