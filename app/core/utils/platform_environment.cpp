#include "core/utils/platform_environment.h"

#include <QFile>
#include <QProcess>
#include <QSysInfo>
#include <QThread>
#include <memory>
#include <qcoro/qcorosignal.h>
#include <stdexcept>
#include "core/json_util.h"
#include "core/utils/ip_address_chooser.h"

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {
std::optional<QString> readSystemFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  return QString::fromUtf8(file.readAll());
}

QCoro::Task<CommandResult> runSystemCommand(QString program, QStringList arguments) {
  auto process = std::make_unique<QProcess>();
#ifdef Q_OS_WIN
  process->setCreateProcessArgumentsModifier(
      [](QProcess::CreateProcessArguments* args) { args->flags |= CREATE_NO_WINDOW; });
#endif
  process->setProgram(program);
  process->setArguments(arguments);
  const auto failedToStart = [&process, &program] {
    return std::runtime_error(toStd(QStringLiteral("Cannot run ") + program + QStringLiteral(": ") + process->errorString()));
  };
  process->start();
  if (process->state() == QProcess::NotRunning) throw failedToStart();
  // Waiting on the state rather than on "finished" also ends the wait when the program cannot start.
  while (process->state() != QProcess::NotRunning) co_await qCoro(process.get(), &QProcess::stateChanged);
  if (process->error() == QProcess::FailedToStart) throw failedToStart();
  CommandResult result;
  result.standardOutput = QString::fromLocal8Bit(process->readAllStandardOutput());
  result.standardError = QString::fromLocal8Bit(process->readAllStandardError());
  result.exitCode = process->exitCode();
  co_return result;
}
}  // namespace

PlatformEnvironment PlatformEnvironment::system() {
  PlatformEnvironment env;
  env.os = buildPlatformOs();
  env.readTextFile = readSystemFile;
  env.runCommand = runSystemCommand;
  env.computerName = [] { return QSysInfo::machineHostName(); };
  env.numberOfCores = [] { return QThread::idealThreadCount(); };
  env.chooseAddress = [](QStringList addresses) { return IpAddressChooser::choose(std::move(addresses)); };
  return env;
}
