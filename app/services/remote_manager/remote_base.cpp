#include "services/remote_manager/remote_base.h"

#include "globals/controllers/app_logger.h"
#include "services/remote_manager/remote_manager_service.h"

RemoteBase::RemoteBase(RemoteManagerService* service, QObject* parent) : QObject(parent), _service(service) {}

void RemoteBase::logPrintDebug(const QString& text) const {
  if (AppLogger* logger = _service ? _service->logger() : nullptr) logger->d(QStringLiteral("DEBUG -> ") + text);
}

void RemoteBase::logPrintError(const QString& text) const {
  // What the link reports goes wrong between the devices (a refused connection, a host gone): one line.
  if (AppLogger* logger = _service ? _service->logger() : nullptr) logger->eExpected(QStringLiteral("ERROR -> ") + text);
}
