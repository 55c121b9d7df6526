#pragma once
// Pure conversions from system texts and facts to the device-information map, one per system.
#include <QMap>
#include <QString>
#include <QStringList>
#include "app_export.h"
#include "core/json_util.h"
#include "core/utils/device_facts.h"

namespace DeviceInfoFormat {
// KEY=value lines of an os-release file; quotes and backslash escapes removed, comments skipped.
APP_EXPORT QMap<QString, QString> parseOsRelease(const QString& text);
APP_EXPORT Json linuxInfo(const QMap<QString, QString>& osRelease, const QString& machineId);
APP_EXPORT Json androidInfo(const AndroidDeviceFacts& facts);
APP_EXPORT Json iosInfo(const IosDeviceFacts& facts);
APP_EXPORT Json macOsInfo(const MacOsDeviceFacts& facts);
// The "IOPlatformUUID" value of the platform-device listing; "" when missing.
APP_EXPORT QString parseIoregPlatformUuid(const QString& output);
// The list output of the operating-system query ("SerialNumber=...", "Caption=...", "OSArchitecture=...").
APP_EXPORT WindowsOsFacts parseWmicOs(const QString& output);
APP_EXPORT Json windowsInfo(const WindowsOsFacts& facts, const QString& computerName, int numberOfCores);
// The addresses of the "IP Address:" lines of the interface listing, loopback left out, in output order.
APP_EXPORT QStringList parseNetshAddresses(const QString& output);
// Adds the extra entries after the system's; a key already present keeps its place and takes the new value.
APP_EXPORT Json withAdditional(Json info, const Json& additionalInfo);
}  // namespace DeviceInfoFormat
