#pragma once
// Where the application runs: system flags, window size and orientation, and the device information.
#include <QSizeF>
#include <QString>
#include <qcoro/qcorotask.h>
#include "app_export.h"
#include "core/json_util.h"
#include "core/utils/platform_environment.h"

class QWidget;

class APP_EXPORT PlatformHelper {
 public:
  PlatformHelper() = delete;

  // Of the system this binary was built for; constant for the run.
  static bool isNativeDesktop();
  static bool isWeb();
  static bool isNativeMobile();
  static bool isIOS();
  static bool isAndroid();

  // Whether the view (by default the navigator's current page, else the window) is wider than high.
  static bool isLandscape(const QWidget* context = nullptr);
  // The application window's size in logical pixels (the primary screen's before a window exists).
  static QSizeF getDeviceSize();
  static double getDeviceHeight();
  static double getDeviceWidth();

  // The device-information map of the running system with additionalInfo's entries added last.
  // Throws std::runtime_error on an unsupported system or when a system command reports an error.
  static QCoro::Task<Json> getDeviceInfo(Json additionalInfo = Json::object());
  // Windows: one IPv4 address of the computer, asking the user when there are several; "" when none.
  static QCoro::Task<QString> windowsTroubleshootGetId();

  static const PlatformEnvironment& environment();
  static void setEnvironmentForTesting(PlatformEnvironment environment);
  static void resetEnvironment();

 private:
  static QCoro::Task<Json> _systemInfo(PlatformEnvironment env);
  static QCoro::Task<Json> _windowsInfo(PlatformEnvironment env);
  static QCoro::Task<Json> _macOsInfo(PlatformEnvironment env);
  static Json _linuxInfo(const PlatformEnvironment& env);
};
