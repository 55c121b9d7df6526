#pragma once
// Asks an iOS host whether the application runs as a phone application on a Mac.
#include <QObject>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>
#include <utility>
#include "app_export.h"

class AppLogger;

class APP_EXPORT GeneralService : public QObject {
  Q_OBJECT
 public:
  explicit GeneralService(AppLogger* logger, QObject* parent = nullptr);
  static constexpr const char* channelName = "kestrivane/general_service";

  // (runs on a Mac, error message or none); other systems than iOS answer false without a call.
  QCoro::Task<std::pair<bool, std::optional<QString>>> isiOSAppOnMac(bool isIOS = false);

 private:
  AppLogger* _logger;
};
