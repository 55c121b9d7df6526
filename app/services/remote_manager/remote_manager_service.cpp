#include "services/remote_manager/remote_manager_service.h"

RemoteManagerService::RemoteManagerService(AppLogger* logger, QObject* parent) : QObject(parent), _logger(logger) {}
