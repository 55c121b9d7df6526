#pragma once
// Which operating system the application runs on, and the platform flags that follow from it.
#include <QString>
#include "app_export.h"

enum class PlatformOs { android, ios, linuxOs, macOs, windows, other };

struct APP_EXPORT PlatformFlags {
  bool isNativeDesktop = false;
  bool isWeb = false;  // always false: the application is only built as a native program
  bool isNativeMobile = false;
  bool isIOS = false;
  bool isAndroid = false;

  static PlatformFlags forOs(PlatformOs os);
};

// The system this binary was built for.
APP_EXPORT PlatformOs buildPlatformOs();
