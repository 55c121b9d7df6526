#pragma once
// Pairs this instance with another on the local network, as host or as controller.
// Until the network side joins, neither mode can be switched on.
#include <QObject>
#include <QString>
#include "app_export.h"

class AppLogger;

class APP_EXPORT RemoteManagerService : public QObject {
  Q_OBJECT
 public:
  explicit RemoteManagerService(AppLogger* logger, QObject* parent = nullptr);

  bool isServerActive() const { return false; }
  bool isClientConnected() const { return false; }
  QString hostId() const { return {}; }

 Q_SIGNALS:
  void stateChanged();

 private:
  AppLogger* _logger;
};
