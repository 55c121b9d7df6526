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
#include "modules/editor/editor_controller.h"
#include "modules/editor/editor_page.h"
#include "modules/account/account_binding.h"
#include "modules/account/account_page.h"
#include "modules/remote/remote_controller.h"
#include "modules/remote/remote_page.h"
#include "routes/placeholder_page.h"
#include "translations/app_translations.h"

namespace AppPages {

QVector<RouteDefinition> pages() {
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
  // The editor's controller is made at once, unless one is still registered; it goes when the
  // drawer replaces the editor by another screen.
  const RouteBinding editorBinding{[] {
                                     if (ServiceRegistry::instance().isRegistered<EditorController>()) return;
                                     ServiceRegistry::instance().put(std::make_unique<EditorController>())->onInit();
                                   },
                                   [] {
                                     if (auto* c = ServiceRegistry::instance().tryFind<EditorController>()) c->onClose();
                                     ServiceRegistry::instance().remove<EditorController>();
                                   }};
  // The editor screen puts its own title row and actions into the frame's bar.
  auto editorPage = []() -> QWidget* { return EditorPage::createFramed(ServiceRegistry::instance().find<EditorController>()); };
  // The binding has created the route's controller when the page is built. Closing hands the
  // reading position back to the editor.
  auto prompterPage = []() -> QWidget* {
    auto* controller = ServiceRegistry::instance().find<PrompterController>();
    controller->setCursorSyncHandler([](int scriptIndex, int offset) {
      if (auto* editor = ServiceRegistry::instance().tryFind<EditorController>()) editor->syncFromPrompter(scriptIndex, offset);
    });
    return PrompterPageAdapter::createPage(controller);
  };
  return {
      {QStringLiteral("/"), splashPage, controllerBinding(static_cast<SplashController*>(nullptr)), RouteTransition::zoom},
      {QStringLiteral("/account"), &AccountPage::createFramed, AccountBinding::binding(), RouteTransition::adaptive},
      {QStringLiteral("/editor"), editorPage, editorBinding, RouteTransition::adaptive},
      {QStringLiteral("/remote"), [] { return RemotePage::createFramed(ServiceRegistry::instance().find<RemoteController>()); },
       RemoteBinding::binding(), RouteTransition::adaptive},
      {QStringLiteral("/settings"), framed(QStringLiteral("settings")), {}, RouteTransition::adaptive},
      {QStringLiteral("/settings/voiceScroll"), framed(QStringLiteral("voiceScrollSettings"), true), {},
       RouteTransition::adaptive},
      {QStringLiteral("/prompter"), prompterPage, PrompterController::binding(), RouteTransition::none},
  };
}

}  // namespace AppPages
