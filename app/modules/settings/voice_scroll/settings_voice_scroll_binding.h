#pragma once
// The "/settings/voiceScroll" route's binding: its controller lives in the registry while the
// route is open.
#include "app_export.h"
#include "core/navigator.h"

class APP_EXPORT SettingsVoiceScrollBinding {
 public:
  SettingsVoiceScrollBinding() = delete;
  static constexpr const char* routeName = "/settings/voiceScroll";
  static RouteBinding binding();
};
