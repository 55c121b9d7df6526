#pragma once
// The base of every transport object: its owning service and the link's two log lines.
#include <QObject>
#include <QPointer>
#include <QString>
#include "app_export.h"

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
