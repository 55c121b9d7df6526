/*
 * Route binding: on entry the controller is put into the registry and its onInit runs at once; it
 * is removed on leave.
 */
#include "modules/settings/voice_scroll/settings_voice_scroll_binding.h"

#include "core/service_registry.h"
#include "modules/settings/voice_scroll/settings_voice_scroll_controller.h"

RouteBinding SettingsVoiceScrollBinding::binding() {
  return {[] { ServiceRegistry::instance().put(std::make_unique<SettingsVoiceScrollController>())->onInit(); },
          [] { ServiceRegistry::instance().remove<SettingsVoiceScrollController>(); }};
}
