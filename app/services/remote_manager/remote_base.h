#pragma once
// The base of every transport object: its owning service and the link's two log lines.
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include "app_export.h"

class QAbstractSocket;
class QHostAddress;
class QWebSocket;
class RemoteManagerService;

enum class ConnectionTypes { socket };

class APP_EXPORT RemoteBase : public QObject {
  Q_OBJECT
 public:
  explicit RemoteBase(RemoteManagerService* service, QObject* parent = nullptr);

  RemoteManagerService* remoteManagerService() const { return _service; }
  void logPrintDebug(const QString& text) const;
  void logPrintError(const QString& text) const;

 protected:
  QPointer<RemoteManagerService> _service;
};

// An address as IPv4 text where it is one (no "::ffff:" prefix).
APP_EXPORT QString remoteAddressText(const QHostAddress& address);
// The socket's peer, so written.
APP_EXPORT QString remotePeerAddress(const QWebSocket* socket);
// Everything that arrives on a link calls heard: the bytes of its transport when given, each
// frame, each pong.
APP_EXPORT void remoteWatchArrivals(QWebSocket* socket, QAbstractSocket* transport, QObject* context,
                                    const std::function<void()>& heard);
