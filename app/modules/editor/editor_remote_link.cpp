#include "modules/editor/editor_remote_link.h"

#include <QTimer>
#include "globals/controllers/app_logger.h"
#include "globals/controllers/global_controller.h"
#include "services/remote_manager/remote_manager_service.h"
#include "translations/app_translations.h"

RemoteServiceLink::RemoteServiceLink(RemoteManagerService* service, QObject* parent)
    : EditorRemoteLink(parent), _service(service) {
  if (service) {
    connect(service, &RemoteManagerService::stateChanged, this, [this] {
      Q_EMIT stateChanged();
      if (!isConnected()) Q_EMIT connectionLost();
    });
  }
}

bool RemoteServiceLink::isConnected() const { return _service && _service->isClientConnected(); }

// The service has no network side yet: every request is answered at once as if the link had gone.
void RemoteServiceLink::requestDocument(DocumentListener listener) {
  _documentListener = std::move(listener);
  QTimer::singleShot(0, this, [this] { Q_EMIT connectionLost(); });
}

void RemoteServiceLink::sendDocument(Json, SendListener listener) {
  _sendListener = std::move(listener);
  QTimer::singleShot(0, this, [this] { Q_EMIT connectionLost(); });
}

void RemoteServiceLink::sendSaveRequest(Json) {
  if (AppLogger* logger = GlobalController::appLogger()) logger->d("RemoteServiceLink: no connection to send the saved document to");
}

void RemoteServiceLink::clearListeners() {
  _documentListener = {};
  _sendListener = {};
}
