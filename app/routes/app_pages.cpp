#include "routes/app_pages.h"

#include "globals/controllers/app_profile.h"
#include "globals/controllers/global_controller.h"
#include <QTimer>
#include "core/async.h"
#include "core/service_registry.h"
#include "modules/prompter/prompter_controller.h"
#include "modules/prompter/prompter_page.h"
#include "modules/prompter/prompter_page_adapter.h"
#include "modules/splash/splash_controller.h"
#include "modules/splash/splash_page.h"
#include "globals/widgets/app_scaffold.h"
#include "routes/placeholder_page.h"
#include "translations/app_translations.h"

namespace AppPages {

QVector<RouteDefinition> pages() {
  auto placeholder = [](const QString& title) {
    return [title]() -> QWidget* { return new PlaceholderPage(title); };
  };
  // A screen still to come, already inside its page frame (the title key is looked up when it opens).
  auto framed = [](const QString& titleKey, bool hideDrawer = false) {
    return [titleKey, hideDrawer]() -> QWidget* {
      AppScaffoldOptions options;
      options.titleAlignment = Qt::AlignCenter;
      options.body = new PlaceholderPage({});
      options.hideDrawer = hideDrawer;
      if (hideDrawer) options.titleWidget = AppScaffold::titleText(tr_(titleKey));
      else options.title = tr_(titleKey);
      return new AppScaffold(std::move(options));
    };
  };
  const QString editorTitle = GlobalController::hasAppProfile() &&
                                      GlobalController::appProfile().profileMode == ProfileModes::remote
                                  ? QStringLiteral("document")
                                  : QStringLiteral("editor");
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
  // The binding has created the route's controller when the page is built.
  auto prompterPage = []() -> QWidget* {
    return PrompterPageAdapter::createPage(ServiceRegistry::instance().find<PrompterController>());
  };
  return {
      {QStringLiteral("/"), splashPage, controllerBinding(static_cast<SplashController*>(nullptr)), RouteTransition::zoom},
      {QStringLiteral("/account"), framed(QStringLiteral("Account")), {}, RouteTransition::adaptive},
      {QStringLiteral("/editor"), framed(editorTitle), {}, RouteTransition::adaptive},
      {QStringLiteral("/remote"), framed(QStringLiteral("remote")), {}, RouteTransition::adaptive},
      {QStringLiteral("/settings"), framed(QStringLiteral("settings")), {}, RouteTransition::adaptive},
      {QStringLiteral("/settings/voiceScroll"), framed(QStringLiteral("voiceScrollSettings"), true), {},
       RouteTransition::adaptive},
      {QStringLiteral("/prompter"), prompterPage, PrompterController::binding(), RouteTransition::none},
  };
}

}  // namespace AppPages
