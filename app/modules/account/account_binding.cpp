/*
 * Registers an AccountController in the service registry when the route is bound and removes it
 * when the route is unbound.
 */
#include "modules/account/account_binding.h"

#include "core/service_registry.h"
#include "modules/account/account_controller.h"

RouteBinding AccountBinding::binding() {
  return {[] { ServiceRegistry::instance().put(std::make_unique<AccountController>()); },
          [] { ServiceRegistry::instance().remove<AccountController>(); }};
}
