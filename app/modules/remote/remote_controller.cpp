/*
 * Drives the remote screen's two switches through the remote manager service:
 * toggleServerActivation turns Host Mode on or off, toggleClientConnection connects to or
 * disconnects from the typed Host ID, and copyHostId puts the host's ID on the clipboard. The
 * binding puts one controller in the service registry when the route opens and removes it when the
 * route closes. onInit has to run before the toggles, because it finds the global controller and
 * the service in the registry when the constructor got neither, and it seeds the Host ID text.
 * Each toggle holds the service's busy flag for its whole run and reports success or failure in a
 * snackbar.
 */
#include "modules/remote/remote_controller.h"

#include <QClipboard>
#include <QGuiApplication>
#include "core/async.h"
#include "core/service_registry.h"
#include "core/utils/misc_helper.h"
#include "globals/controllers/app_logger.h"
#include "globals/controllers/app_profile.h"
#include "globals/controllers/global_controller.h"
#include "services/remote_manager/pairing_code.h"
#include "services/remote_manager/remote_manager_service.h"
#include "translations/app_translations.h"

RouteBinding RemoteBinding::binding() {
  return RouteBinding{[] {
                        // Opening the route again while a controller is registered keeps that one
                        // and skips onInit, so its typed text survives.
                        if (ServiceRegistry::instance().isRegistered<RemoteController>()) return;
                        // Built with no arguments, so onInit looks up both services in the
                        // registry.
                        ServiceRegistry::instance().put(std::make_unique<RemoteController>())->onInit();
                      },
                      [] { ServiceRegistry::instance().remove<RemoteController>(); }};
}

RemoteController::RemoteController(GlobalController* global, RemoteManagerService* service, QObject* parent)
    : QObject(parent), _global(global), _service(service) {}

RemoteManagerService* RemoteController::remoteManagerService() const { return _service; }

bool RemoteController::isRemoteProfile() const {
  return GlobalController::hasAppProfile() && GlobalController::appProfile().profileMode == ProfileModes::remote;
}

void RemoteController::onInit() {
  if (!_global) _global = ServiceRegistry::instance().tryFind<GlobalController>();
  if (!_service) _service = ServiceRegistry::instance().tryFind<RemoteManagerService>();
  // Without a service nothing is seeded; the field starts empty and later setters only store the
  // text locally.
  if (!_service) return;
  // While connected the field shows the Host ID of the link, not an older one.
  if (_global && _global->appSettings.lastEnteredHostId && !_service->clientConnected())
    _service->setClientHostId(*_global->appSettings.lastEnteredHostId);
  // Read back from the service after the seeding step, so the field and the service agree from the
  // start.
  _clientHostIdText = _service->clientHostId();
}

void RemoteController::setClientHostIdText(const QString& text) {
  // Equal text returns before the service call and the signal, so a value echoed back from the
  // field does not loop.
  if (text == _clientHostIdText) return;
  _clientHostIdText = text;
  if (_service) _service->setClientHostId(text);
  Q_EMIT clientHostIdTextChanged(text);
}

namespace {
void logError(const QString& text) {
  // A toggle that fails says why on screen; its line in the log is that reason, not a stack trace.
  if (AppLogger* logger = GlobalController::appLogger()) logger->eExpected(text);
}
}  // namespace

QCoro::Task<> RemoteController::toggleServerActivation() {
  // A guarded pointer: the service may be destroyed during any co_await, and the checks after each
  // await end the task then.
  QPointer<RemoteManagerService> service = _service;
  // A second call while a toggle runs is dropped, because the busy flag is already set.
  if (!service || service->serverBusy()) co_return;
  service->setServerBusy(true);
  RemoteResult error;
  if (service->serverActive()) {
    error = service->deactivateServer();
    if (!error) MiscHelper::showSnackbar(tr_(QStringLiteral("remoteHostModeDeactivatedMessage")), MiscHelperSnackbarTypes::info);
  } else {
    // Activation takes two awaited steps: getId yields the address, then activateServer is given
    // it. An error from the first step skips the second.
    const auto [address, idError] = co_await service->getId();
    if (!service) co_return;
    error = idError;
    if (!error) {
      const auto activated = co_await service->activateServer(address);
      if (!service) co_return;
      error = activated.second;
      if (!error) MiscHelper::showSnackbar(tr_(QStringLiteral("remoteHostModeActivatedMessage")), MiscHelperSnackbarTypes::info);
    }
  }
  // Whichever step failed, its text goes both to the log as an expected error and to an error
  // snackbar.
  if (error) {
    logError(QStringLiteral("RemoteController.toggleServerActivation(): ") + error->displayText());
    MiscHelper::showSnackbar(error->displayText(), MiscHelperSnackbarTypes::error);
  }
  // Cleared on success and on failure alike, for every path that still has a live service.
  service->setServerBusy(false);
}

QCoro::Task<> RemoteController::toggleClientConnection() {
  QPointer<RemoteManagerService> service = _service;
  QPointer<GlobalController> global = _global;
  if (!service || service->clientBusy()) co_return;
  service->setClientBusy(true);
  RemoteResult error;
  if (service->clientConnected()) {
    error = service->disconnectClient();
    if (!error)
      MiscHelper::showSnackbar(tr_(QStringLiteral("remoteControllerModeDisconnectedMessage")), MiscHelperSnackbarTypes::info);
  } else {
    // Copied before the await, so text typed while the connection is being made does not change
    // what is stored on success.
    const QString typed = _clientHostIdText;
    error = co_await service->connectClient(typed);
    if (!service) co_return;
    if (!error) {
      // The pairing code dies with the host's activation: only the address and port are kept.
      if (global) {
        // Stored only after a successful connection; it is written to disk only when a settings
        // store exists, otherwise it is kept in memory for this run.
        global->appSettings.lastEnteredHostId = RemoteHostId::withoutCode(typed);
        if (GlobalController::settingsStore()) co_await global->persistAppSettings();
      }
      // Persisting is a second suspension point, so the service is checked again before the
      // snackbar.
      if (!service) co_return;
      MiscHelper::showSnackbar(tr_(QStringLiteral("remoteControllerModeConnectedMessage")), MiscHelperSnackbarTypes::info);
    }
  }
  if (error) {
    logError(QStringLiteral("RemoteController.toggleClientConnection(): ") + error->displayText());
    MiscHelper::showSnackbar(error->displayText(), MiscHelperSnackbarTypes::error);
  }
  service->setClientBusy(false);
}

void RemoteController::copyHostId() {
  // With an empty host ID nothing is copied and no snackbar appears.
  if (!_service || _service->serverHostId().isEmpty()) return;
  QGuiApplication::clipboard()->setText(_service->serverHostId());
  MiscHelper::showSnackbar(tr_(QStringLiteral("remoteHostModePanelHostIdCopy")), MiscHelperSnackbarTypes::info);
}
