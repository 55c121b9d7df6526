#pragma once
// Offline speech recognition for voice scroll: owns the loaded speech models for the run.
#include <QObject>
#include <qcoro/qcorotask.h>
#include "app_export.h"

class AppLogger;

enum class SpeechRecognizerActiveState { inactive, active };

class APP_EXPORT SpeechRecognizerService : public QObject {
  Q_OBJECT
 public:
  explicit SpeechRecognizerService(AppLogger* logger, QObject* parent = nullptr);
  QCoro::Task<> initialize();
  SpeechRecognizerActiveState activeState() const { return SpeechRecognizerActiveState::inactive; }

 private:
  AppLogger* _logger;
};
