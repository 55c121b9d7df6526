#pragma once
// The application-wide controller: process-wide values, settings, start-up and the current route.
#include <QObject>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>
#include "app_export.h"

struct AppProfile;
class AppLogger;
class LoggerOutput;

class APP_EXPORT GlobalController : public QObject {
  Q_OBJECT
 public:
  explicit GlobalController(QObject* parent = nullptr);
  ~GlobalController() override;

  // Set once by the static start, read everywhere.
  static const AppProfile& appProfile();
  static AppLogger* appLogger();
  static LoggerOutput* loggerOutput();
  static bool isStaticallyInitialized();
  static void setAppProfile(std::unique_ptr<AppProfile> profile);
  static void setLoggerOutput(std::unique_ptr<LoggerOutput> output);
  static void setAppLogger(std::unique_ptr<AppLogger> logger);
  static void resetStaticForTesting();

  // The application documents folder (created when missing).
  static QString documentsFolder();

  // Profile, documents folder, log, font licences, settings store; in that order.
  static QCoro::Task<> staticInitialize(QStringList arguments);

  QString currentRoute;
};
