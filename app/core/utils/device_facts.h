#pragma once
// What the device-information facility reports on each system, before it becomes the device map.
#include <QString>
#include <cstdint>
#include <optional>

struct AndroidDeviceFacts {
  std::optional<QString> androidId;  // none when the system gives no Android ID
  QString brand, device, id, fingerprint;
  bool isPhysicalDevice = true;
  QString manufacturer, model, product, version;
};

struct IosDeviceFacts {
  QString identifierForVendor;
  bool isPhysicalDevice = true;
  QString model, name, systemName, systemVersion;
};

struct MacOsDeviceFacts {
  QString systemGUID, computerName, hostName, kernelVersion;
  std::int64_t memorySize = 0;  // bytes
  QString model, osRelease;
};

// The three values that the Windows operating-system query answers.
struct WindowsOsFacts {
  QString serialNumber, caption, osArchitecture;
};
