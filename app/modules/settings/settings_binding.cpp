/*
 * Route binding: the settings controller is put into the registry on entry and removed on leave.
 */
#include "modules/settings/settings_binding.h"

#include "core/service_registry.h"
#include "modules/settings/settings_controller.h"

RouteBinding SettingsBinding::binding() {
  return {[] { ServiceRegistry::instance().put(std::make_unique<SettingsController>()); },
          [] { ServiceRegistry::instance().remove<SettingsController>(); }};
}
