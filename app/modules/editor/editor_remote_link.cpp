/*
 * RemoteServiceLink serves the editor's document exchange from a RemoteManagerService. The
 * constructor turns the service's client-connection changes into stateChanged, and a drop into
 * connectionLost as well. requestDocument and sendDocument each store one listener and install a
 * service callback that reaches it through a QPointer, so a callback that arrives after this link
 * is gone does nothing. With no connection, both answer with connectionLost on a later event-loop
 * turn instead of calling back at once. clearListeners drops both stored listeners and the
 * service's callbacks.
 */
#include "modules/editor/editor_remote_link.h"

#include <QTimer>
#include "core/utils/misc_helper.h"
#include "globals/controllers/app_logger.h"
#include "globals/controllers/global_controller.h"
#include "services/remote_manager/remote_manager_service.h"
#include "translations/app_translations.h"

RemoteServiceLink::RemoteServiceLink(RemoteManagerService* service, QObject* parent)
    : EditorRemoteLink(parent), _service(service) {
  if (service) {
    // Only this device's own link to a host changes what the editor shows; links that come and
    // go while it is the host are for the indicator and the remote screen.
    connect(service, &RemoteManagerService::clientConnectedChanged, this, [this](bool connected) {
      if (!connected) Q_EMIT connectionLost();
      Q_EMIT stateChanged();
    });
  }
}

// False both when the service object is gone (the QPointer is null) and when it has no client
// connection.
bool RemoteServiceLink::isConnected() const { return _service && _service->clientConnected(); }

void RemoteServiceLink::requestDocument(DocumentListener listener) {
  if (!isConnected()) {
    QTimer::singleShot(0, this, [this] { Q_EMIT connectionLost(); });
    return;
  }
  // Replaces the listener of any earlier request still waiting, which will then never be answered.
  _documentListener = std::move(listener);
  _service->documentListener = [self = QPointer<RemoteServiceLink>(this)](std::optional<QString> json, std::optional<int> offset,
                                                                          std::optional<QString> error) {
    if (!self || !self->_documentListener) return;
    const DocumentListener listener = self->_documentListener;  // the listener may clear itself
    // An answer without an offset reaches the listener as -1.
    listener(std::move(json), offset.value_or(-1), std::move(error));
  };
  _service->clientSendDocumentRequest();
}

void RemoteServiceLink::sendDocument(Json payload, SendListener listener) {
  if (!isConnected()) {
    QTimer::singleShot(0, this, [this] { Q_EMIT connectionLost(); });
    return;
  }
  _sendListener = std::move(listener);
  _service->remoteSendDocumentListener = [self = QPointer<RemoteServiceLink>(this)](std::optional<QString> error) {
    if (!self || !self->_sendListener) return;
    const SendListener listener = self->_sendListener;
    listener(std::move(error));
  };
  // A result that tests true means the service would not send the request; its message becomes the
  // listener's error.
  if (const RemoteResult refused = _service->clientRemoteSendDocumentRequest(payload))
    // Answered as the host answers, on a later turn: the caller is still setting up its wait.
    QTimer::singleShot(0, this, [this, why = refused->message] {
      if (!_sendListener) return;
      const SendListener listener = _sendListener;
      listener(why);
    });
}

void RemoteServiceLink::sendSaveRequest(Json payload) {
  // Save requests go out over the service's accepted connections rather than the client link, so
  // isConnected is not what is checked here.
  if (!_service || !_service->hasAcceptedConnections()) {
    if (AppLogger* logger = GlobalController::appLogger()) logger->d("RemoteServiceLink: no connection to send the saved document to");
    return;
  }
  if (const RemoteResult refused = _service->serverSaveRemoteRemoteDocumentRequest(payload))
    MiscHelper::showSnackbar(refused->message, MiscHelperSnackbarTypes::error);
}

void RemoteServiceLink::clearListeners() {
  _documentListener = {};
  _sendListener = {};
  if (_service) {
    _service->clientRemoveDocumentListener();
    _service->clientRemoveRemoteSendDocumentListener();
  }
}
