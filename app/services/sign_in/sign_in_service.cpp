#include "services/sign_in/sign_in_service.h"

SignInService::SignInService(AppLogger* logger, QObject* parent) : QObject(parent), _logger(logger) {}

QCoro::Task<> SignInService::initialize() { co_return; }
