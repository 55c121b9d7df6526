#pragma once
// What PlatformHelper asks of the running system; tests replace each part to drive every branch.
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>
#include "app_export.h"
#include "core/utils/device_facts.h"
#include "core/utils/platform_os.h"

struct CommandResult {
  QString standardOutput;
  QString standardError;
  int exitCode = 0;
};

struct APP_EXPORT PlatformEnvironment {
  PlatformOs os = PlatformOs::other;
  // The text of a file, none when it cannot be read.
  std::function<std::optional<QString>(const QString& path)> readTextFile;
  // Runs a program without a console and waits for it to end, at most commandTimeLimit; throws
  // when it cannot start or is stopped.
  std::function<QCoro::Task<CommandResult>(QString program, QStringList arguments)> runCommand;
  std::function<QString()> computerName;
  std::function<int()> numberOfCores;
  // Facts of the mobile systems' device facility; unset where the build has none.
  std::function<QCoro::Task<AndroidDeviceFacts>()> androidFacts;
  std::function<QCoro::Task<IosDeviceFacts>()> iosFacts;
  // Lets the user pick one of several addresses; none when the choice is dismissed.
  std::function<QCoro::Task<std::optional<QString>>(QStringList addresses)> chooseAddress;

  // The real system this binary runs on.
  static PlatformEnvironment system();

  // How long the real system's commands may run before they are stopped.
  static constexpr std::chrono::milliseconds commandTimeLimit{10000};
  // Runs a program without a console; throws when it cannot start or does not end within timeLimit
  // (it is stopped then).
  static QCoro::Task<CommandResult> runSystemCommand(QString program, QStringList arguments,
                                                     std::chrono::milliseconds timeLimit);
};
