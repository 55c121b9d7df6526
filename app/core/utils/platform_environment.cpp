/*
 * Supplies the real system behind PlatformEnvironment's hooks: file reading, running a command,
 * host name, core count and choosing an address. runSystemCommand runs a program as a coroutine
 * under a single-shot timer that kills it when the time limit passes, waits until it has stopped,
 * and then returns its decoded output and exit code or throws std::runtime_error.
 */
#include "core/utils/platform_environment.h"

#include <QFile>
#include <QProcess>
#include <QSysInfo>
#include <QThread>
#include <QTimer>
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
  // An unreadable file gives none rather than an error.
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  return QString::fromUtf8(file.readAll());
}

}  // namespace

QCoro::Task<CommandResult> PlatformEnvironment::runSystemCommand(QString program, QStringList arguments,
                                                                 std::chrono::milliseconds timeLimit) {
  // The timer is declared after the process, so it is destroyed first; the connection uses the
  // process as its context, so it also ends with the process.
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
  // A program that hangs must not hold its caller (the start-up among them) for ever.
  bool timedOut = false;
  QTimer limit;
  limit.setSingleShot(true);
  QObject::connect(&limit, &QTimer::timeout, process.get(), [&timedOut, p = process.get()] {
    timedOut = true;
    p->kill();
  });
  process->start();
  // A process that cannot start at all is already NotRunning at this point.
  if (process->state() == QProcess::NotRunning) throw failedToStart();
  limit.start(timeLimit);
  // Waiting on the state rather than on "finished" also ends the wait when the program cannot start.
  while (process->state() != QProcess::NotRunning) co_await qCoro(process.get(), &QProcess::stateChanged);
  limit.stop();
  // Reported in seconds: a limit of 5000 ms gives "5 s".
  if (timedOut)
    throw std::runtime_error(toStd(QStringLiteral("%1 did not finish within %2 s").arg(program).arg(timeLimit.count() / 1000.0)));
  // Checked after the wait, because a start failure can also be reported asynchronously.
  if (process->error() == QProcess::FailedToStart) throw failedToStart();
  CommandResult result;
  result.standardOutput = QString::fromLocal8Bit(process->readAllStandardOutput());
  result.standardError = QString::fromLocal8Bit(process->readAllStandardError());
  result.exitCode = process->exitCode();
  co_return result;
}

PlatformEnvironment PlatformEnvironment::system() {
  PlatformEnvironment env;
  env.os = buildPlatformOs();
  env.readTextFile = readSystemFile;
  env.runCommand = [](QString program, QStringList arguments) {
    // Every command gets the same commandTimeLimit.
    return runSystemCommand(std::move(program), std::move(arguments), commandTimeLimit);
  };
  env.computerName = [] { return QSysInfo::machineHostName(); };
  env.numberOfCores = [] { return QThread::idealThreadCount(); };
  env.chooseAddress = [](QStringList addresses) { return IpAddressChooser::choose(std::move(addresses)); };
  return env;
}
