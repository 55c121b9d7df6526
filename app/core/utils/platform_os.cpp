/*
 * Turns the build's operating system into platform flags. Each flag is derived from the earlier
 * ones.
 */
#include "core/utils/platform_os.h"

PlatformFlags PlatformFlags::forOs(PlatformOs os) {
  PlatformFlags flags;
  flags.isNativeDesktop = os == PlatformOs::macOs || os == PlatformOs::windows || os == PlatformOs::linuxOs;
  flags.isWeb = false;
  // PlatformOs::other therefore counts as native mobile, with neither isIOS nor isAndroid set.
  flags.isNativeMobile = !flags.isNativeDesktop && !flags.isWeb;
  flags.isIOS = flags.isNativeMobile && os == PlatformOs::ios;
  flags.isAndroid = flags.isNativeMobile && os == PlatformOs::android;
  return flags;
}

PlatformOs buildPlatformOs() {
#if defined(Q_OS_ANDROID)
  return PlatformOs::android;
#elif defined(Q_OS_IOS)
  return PlatformOs::ios;
#elif defined(Q_OS_MACOS)
  return PlatformOs::macOs;
#elif defined(Q_OS_WIN)
  return PlatformOs::windows;
#elif defined(Q_OS_LINUX)
  return PlatformOs::linuxOs;
#else
  return PlatformOs::other;
#endif
}
