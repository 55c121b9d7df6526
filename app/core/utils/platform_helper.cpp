/*
 * Answers where the application runs from flags fixed at build time, measures the window or screen
 * through WindowManager and Navigator, and gathers device information through a replaceable
 * PlatformEnvironment. getDeviceInfo copies the environment slot, which starts as the real system
 * and can be swapped by setEnvironmentForTesting until resetEnvironment. It then dispatches on the
 * environment's os to one collector per system, and DeviceInfoFormat turns the collected facts
 * into Json. Collectors reach the system only through the environment's functions, so an unset
 * function yields empty text, zero or an "Unsupported Platform" error.
 */
#include "core/utils/platform_helper.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <stdexcept>
#include "core/navigator.h"
#include "core/utils/device_info_format.h"
#include "core/window_manager.h"

namespace {
const PlatformFlags& flags() {
  // Computed on the first call from the build's system and kept for the run; the language
  // initialises this local static once, even when several threads call at the same time.
  static const PlatformFlags value = PlatformFlags::forOs(buildPlatformOs());
  return value;
}

PlatformEnvironment& environmentSlot() {
  // Returned by reference so that tests can replace its contents in place.
  static PlatformEnvironment env = PlatformEnvironment::system();
  return env;
}

std::runtime_error unexpected(const QString& what) { return std::runtime_error(toStd(QStringLiteral("Unexpected: ") + what)); }

// Paths are tried in order, and the first one that can be read wins, even when its text is empty.
// Returns "" when none can be read or readTextFile is unset.
QString readFirst(const PlatformEnvironment& env, const QStringList& paths) {
  if (!env.readTextFile) return {};
  for (const QString& path : paths)
    if (std::optional<QString> text = env.readTextFile(path)) return *text;
  return {};
}

// env is taken by value so that the coroutine frame owns its copy across the await. An unset
// runCommand gives "", while exceptions from runCommand pass through. Output such as "16\n" is
// trimmed to "16".
QCoro::Task<QString> commandOutput(PlatformEnvironment env, QString program, QStringList arguments) {
  if (!env.runCommand) co_return QString();
  const CommandResult result = co_await env.runCommand(program, arguments);
  co_return result.standardOutput.trimmed();
}

QStringList sysctlArguments(const QString& name) { return {QStringLiteral("-n"), name}; }
}  // namespace

bool PlatformHelper::isNativeDesktop() { return flags().isNativeDesktop; }
bool PlatformHelper::isWeb() { return flags().isWeb; }
bool PlatformHelper::isNativeMobile() { return flags().isNativeMobile; }
bool PlatformHelper::isIOS() { return flags().isIOS; }
bool PlatformHelper::isAndroid() { return flags().isAndroid; }

bool PlatformHelper::isLandscape(const QWidget* context) {
  // The fallback order is the given widget, then the navigator's current page, then the window,
  // then the device size. A square view counts as portrait because width must exceed height.
  if (!context && Navigator::instance()) context = Navigator::instance()->currentPage();
  if (!context) context = WindowManager::instance().window();
  const QSizeF size = context ? QSizeF(context->size()) : getDeviceSize();
  return size.width() > size.height();
}

QSizeF PlatformHelper::getDeviceSize() {
  if (const QWidget* window = WindowManager::instance().window()) return QSizeF(window->size());
  if (const QScreen* screen = QGuiApplication::primaryScreen()) return QSizeF(screen->size());
  // An empty size when there is neither a window nor a primary screen.
  return {};
}

double PlatformHelper::getDeviceHeight() { return getDeviceSize().height(); }
double PlatformHelper::getDeviceWidth() { return getDeviceSize().width(); }

const PlatformEnvironment& PlatformHelper::environment() { return environmentSlot(); }
// References already returned by environment() now see the replacement.
void PlatformHelper::setEnvironmentForTesting(PlatformEnvironment environment) { environmentSlot() = std::move(environment); }
void PlatformHelper::resetEnvironment() { environmentSlot() = PlatformEnvironment::system(); }

QCoro::Task<Json> PlatformHelper::getDeviceInfo(Json additionalInfo) {
  // environment() is copied into the by-value parameter, so a swap made while this call awaits
  // does not affect it.
  Json info = co_await _systemInfo(environment());
  co_return DeviceInfoFormat::withAdditional(std::move(info), additionalInfo);
}

QCoro::Task<Json> PlatformHelper::_systemInfo(PlatformEnvironment env) {
  switch (env.os) {
    case PlatformOs::android:
      // A mobile system without its facts function leaves the switch and throws, like an unknown
      // system.
      if (!env.androidFacts) break;
      co_return DeviceInfoFormat::androidInfo(co_await env.androidFacts());
    case PlatformOs::ios:
      if (!env.iosFacts) break;
      co_return DeviceInfoFormat::iosInfo(co_await env.iosFacts());
    // Linux facts come from files only, so nothing is awaited.
    case PlatformOs::linuxOs: co_return _linuxInfo(env);
    case PlatformOs::macOs: co_return co_await _macOsInfo(env);
    case PlatformOs::windows: co_return co_await _windowsInfo(env);
    case PlatformOs::other: break;
  }
  throw unexpected(QStringLiteral("Unsupported Platform"));
}

Json PlatformHelper::_linuxInfo(const PlatformEnvironment& env) {
  const QString osRelease = readFirst(env, {QStringLiteral("/etc/os-release"), QStringLiteral("/usr/lib/os-release")});
  const QString machineId =
      readFirst(env, {QStringLiteral("/etc/machine-id"), QStringLiteral("/var/lib/dbus/machine-id")});
  return DeviceInfoFormat::linuxInfo(DeviceInfoFormat::parseOsRelease(osRelease), machineId);
}

QCoro::Task<Json> PlatformHelper::_windowsInfo(PlatformEnvironment env) {
  if (!env.runCommand) throw unexpected(QStringLiteral("Unsupported Platform"));
  const QStringList arguments{QStringLiteral("OS"), QStringLiteral("GET"), QStringLiteral("SerialNumber,"),
                              QStringLiteral("Caption,"), QStringLiteral("OSArchitecture"), QStringLiteral("/format:list")};
  const CommandResult result =
      co_await env.runCommand(QStringLiteral("C:\\Windows\\System32\\wbem\\WMIC.exe"), arguments);
  // Any text on standard error fails the call; the exit code is not consulted.
  if (!result.standardError.isEmpty())
    throw unexpected(QStringLiteral("getDeviceInfo Windows proc: ") + result.standardError);
  co_return DeviceInfoFormat::windowsInfo(DeviceInfoFormat::parseWmicOs(result.standardOutput),
                                          env.computerName ? env.computerName() : QString(),
                                          env.numberOfCores ? env.numberOfCores() : 0);
}

QCoro::Task<Json> PlatformHelper::_macOsInfo(PlatformEnvironment env) {
  const QString sysctl = QStringLiteral("/usr/sbin/sysctl");
  const QStringList ioreg{QStringLiteral("-rd1"), QStringLiteral("-c"), QStringLiteral("IOPlatformExpertDevice")};
  const QStringList scutil{QStringLiteral("--get"), QStringLiteral("ComputerName")};
  MacOsDeviceFacts facts;
  // The commands run one after another. Without runCommand each output is "", so the facts hold
  // empty strings, and memorySize becomes 0 because toLongLong gives 0 for empty or non-numeric
  // text.
  facts.systemGUID =
      DeviceInfoFormat::parseIoregPlatformUuid(co_await commandOutput(env, QStringLiteral("/usr/sbin/ioreg"), ioreg));
  facts.computerName = co_await commandOutput(env, QStringLiteral("/usr/sbin/scutil"), scutil);
  facts.hostName = env.computerName ? env.computerName() : QString();
  facts.kernelVersion = co_await commandOutput(env, sysctl, sysctlArguments(QStringLiteral("kern.version")));
  facts.memorySize = (co_await commandOutput(env, sysctl, sysctlArguments(QStringLiteral("hw.memsize")))).toLongLong();
  facts.model = co_await commandOutput(env, sysctl, sysctlArguments(QStringLiteral("hw.model")));
  facts.osRelease = co_await commandOutput(env, sysctl, sysctlArguments(QStringLiteral("kern.osrelease")));
  co_return DeviceInfoFormat::macOsInfo(facts);
}

QCoro::Task<QString> PlatformHelper::windowsTroubleshootGetId() {
  PlatformEnvironment env = environment();
  if (!env.runCommand) co_return QString();
  const QStringList arguments{QStringLiteral("interface"), QStringLiteral("ip"), QStringLiteral("show"),
                              QStringLiteral("address")};
  const CommandResult result =
      co_await env.runCommand(QStringLiteral("C:\\Windows\\System32\\netsh.exe"), arguments);
  if (!result.standardError.isEmpty()) throw unexpected(QStringLiteral("getId Windows proc: ") + result.standardError);
  const QStringList addresses = DeviceInfoFormat::parseNetshAddresses(result.standardOutput);
  // No address gives "", and a single address is returned without asking. With several, the user
  // chooses; a dismissed choice or an unset chooser gives "".
  if (addresses.isEmpty()) co_return QString();
  if (addresses.size() == 1) co_return addresses.first();
  if (!env.chooseAddress) co_return QString();
  const std::optional<QString> chosen = co_await env.chooseAddress(addresses);
  co_return chosen.value_or(QString());
}
