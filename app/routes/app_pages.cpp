#include "routes/app_pages.h"

#include "globals/controllers/app_profile.h"
#include "globals/controllers/global_controller.h"
#include "routes/placeholder_page.h"

namespace AppPages {

QVector<RouteDefinition> pages() {
  auto placeholder = [](const QString& title) {
    return [title]() -> QWidget* { return new PlaceholderPage(title); };
  };
  return {
      {QStringLiteral("/"), placeholder(GlobalController::isStaticallyInitialized()
                                            ? GlobalController::appProfile().appTitle
                                            : QStringLiteral("Kestrivane")),
       {}, RouteTransition::zoom},
      {QStringLiteral("/account"), placeholder({}), {}, RouteTransition::adaptive},
      {QStringLiteral("/editor"), placeholder({}), {}, RouteTransition::adaptive},
      {QStringLiteral("/remote"), placeholder({}), {}, RouteTransition::adaptive},
      {QStringLiteral("/settings"), placeholder({}), {}, RouteTransition::adaptive},
      {QStringLiteral("/settings/voiceScroll"), placeholder({}), {}, RouteTransition::adaptive},
      {QStringLiteral("/prompter"), placeholder({}), {}, RouteTransition::none},
  };
}

}  // namespace AppPages
