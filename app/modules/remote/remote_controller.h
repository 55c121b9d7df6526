#pragma once
// The controller of the "/remote" screen: switches this device into Host Mode or connects it as
// a controller, and reports each outcome; the remote state itself belongs to the service.
#include <QObject>
#include <QPointer>
#include <QString>
#include <qcoro/qcorotask.h>
#include "app_export.h"
#include "core/navigator.h"

class GlobalController;
class RemoteManagerService;

class APP_EXPORT RemoteController : public QObject {
  Q_OBJECT
 public:
  static constexpr const char* routeName = "/remote";

  // The services are found in the registry when not given.
  explicit RemoteController(GlobalController* global = nullptr, RemoteManagerService* service = nullptr,
                            QObject* parent = nullptr);

  // Offers the Host ID remembered from the last successful connection.
  void onInit();
  QCoro::Task<> toggleServerActivation();
  QCoro::Task<> toggleClientConnection();
  void copyHostId();

  RemoteManagerService* remoteManagerService() const;
  // What the Host ID field shows; every change goes to the service.
  const QString& clientHostIdText() const { return _clientHostIdText; }
  void setClientHostIdText(const QString& text);
  bool isRemoteProfile() const;

 Q_SIGNALS:
  void clientHostIdTextChanged(const QString& text);

 private:
  QPointer<GlobalController> _global;
  QPointer<RemoteManagerService> _service;
  QString _clientHostIdText;
};

// The route's binding: the controller lives in the registry while "/remote" is open.
struct APP_EXPORT RemoteBinding {
  static RouteBinding binding();
};
