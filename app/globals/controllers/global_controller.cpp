#include "globals/controllers/global_controller.h"

#include <QDir>
#include <QStandardPaths>
#include <stdexcept>
#include "core/set_once.h"
#include "globals/controllers/app_logger.h"
#include "globals/controllers/app_profile.h"

namespace {
SetOnce<AppProfile> profileSlot("appProfile");
SetOnce<LoggerOutput> outputSlot("loggerOutput");
SetOnce<AppLogger> loggerSlot("appLogger");
}  // namespace

GlobalController::GlobalController(QObject* parent) : QObject(parent) {}
GlobalController::~GlobalController() = default;

const AppProfile& GlobalController::appProfile() {
  if (!profileSlot.isSet()) throw std::logic_error("appProfile is not set");
  return *profileSlot.get();
}
AppLogger* GlobalController::appLogger() { return loggerSlot.get(); }
LoggerOutput* GlobalController::loggerOutput() { return outputSlot.get(); }
bool GlobalController::isStaticallyInitialized() { return profileSlot.isSet() && loggerSlot.isSet(); }
void GlobalController::setAppProfile(std::unique_ptr<AppProfile> profile) { profileSlot.set(std::move(profile)); }
void GlobalController::setLoggerOutput(std::unique_ptr<LoggerOutput> output) { outputSlot.set(std::move(output)); }
void GlobalController::setAppLogger(std::unique_ptr<AppLogger> logger) { loggerSlot.set(std::move(logger)); }

void GlobalController::resetStaticForTesting() {
  loggerSlot.resetForTesting();
  outputSlot.resetForTesting();
  profileSlot.resetForTesting();
}

QString GlobalController::documentsFolder() {
  QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (folder.isEmpty()) folder = QDir::homePath();
  if (!QDir().mkpath(folder)) throw std::runtime_error("Cannot create the documents folder: " + folder.toStdString());
  return folder;
}

QCoro::Task<> GlobalController::staticInitialize(QStringList arguments) {
  setAppProfile(std::make_unique<AppProfile>(AppProfile::initialize(arguments)));
  const QString folder = documentsFolder();
  auto output = std::make_unique<LoggerOutput>(QDir(folder).filePath(appProfile().logName));
  output->initialize();
  setLoggerOutput(std::move(output));
  setAppLogger(std::make_unique<AppLogger>(LoggerFilter{}, LoggerPrinter{}, loggerOutput()));
  appLogger()->d("[CONTROL-START] AppLogger Initialized");
  co_return;
}
