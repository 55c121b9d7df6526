#pragma once
// The "/settings" route's binding: the controller lives in the registry while the route is open.
#include "app_export.h"
#include "core/navigator.h"

class APP_EXPORT SettingsBinding {
 public:
  SettingsBinding() = delete;
  static RouteBinding binding();
};
