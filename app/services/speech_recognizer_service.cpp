#include "services/speech_recognizer_service.h"

#include "globals/controllers/app_logger.h"

SpeechRecognizerService::SpeechRecognizerService(AppLogger* logger, QObject* parent) : QObject(parent), _logger(logger) {}

QCoro::Task<> SpeechRecognizerService::initialize() {
  if (_logger) _logger->d("[SRS] SpeechRecognizerService initialized");
  co_return;
}
