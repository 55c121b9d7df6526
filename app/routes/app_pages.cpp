#include "routes/app_pages.h"

#include "globals/controllers/app_profile.h"
#include "globals/controllers/global_controller.h"
#include <QTimer>
#include "core/async.h"
#include "core/service_registry.h"
#include "modules/splash/splash_controller.h"
#include "modules/splash/splash_page.h"
#include "routes/placeholder_page.h"

namespace AppPages {

QVector<RouteDefinition> pages() {
  auto placeholder = [](const QString& title) {
    return [title]() -> QWidget* { return new PlaceholderPage(title); };
  };
  // A route's controller lives in the registry while its route is on the stack.
  auto controllerBinding = []<typename T>(T*) {
    return RouteBinding{[] { ServiceRegistry::instance().put(std::make_unique<T>()); },
                        [] { ServiceRegistry::instance().remove<T>(); }};
  };
  auto splashPage = []() -> QWidget* {
    auto* controller = ServiceRegistry::instance().find<SplashController>();
    auto* page = new SplashPage(controller);
    QTimer::singleShot(0, controller, [controller] { spawn(controller->onReady()); });
    return page;
  };
  return {
      {QStringLiteral("/"), splashPage, controllerBinding(static_cast<SplashController*>(nullptr)), RouteTransition::zoom},
      {QStringLiteral("/account"), placeholder({}), {}, RouteTransition::adaptive},
      {QStringLiteral("/editor"), placeholder({}), {}, RouteTransition::adaptive},
      {QStringLiteral("/remote"), placeholder({}), {}, RouteTransition::adaptive},
      {QStringLiteral("/settings"), placeholder({}), {}, RouteTransition::adaptive},
      {QStringLiteral("/settings/voiceScroll"), placeholder({}), {}, RouteTransition::adaptive},
      {QStringLiteral("/prompter"), placeholder({}), {}, RouteTransition::none},
  };
}

}  // namespace AppPages
