#pragma once
// A host and a controller prompter in one process, paired over real sockets on 127.0.0.1: the two
// routes, the host's prompter opened on the controller's set-up request, and each prompter driven
// as its page drives it.
#include <QPointer>
#include <QStackedWidget>
#include <QWidget>
#include <functional>
#include <memory>
#include "core/async.h"
#include "core/frame_ticker.h"
#include "core/navigator.h"
#include "core/service_registry.h"
#include "globals/models/remote_commands.h"
#include "modules/prompter/controller_prompter_interface.h"
#include "modules/prompter/prompter_controller.h"
#include "support/remote_pair.h"

namespace TestSupport {

struct PrompterSide {
  std::unique_ptr<PrompterController> controller;
  QPointer<ManualFrameTicker> ticker;
  bool left = false;  // the route was left
};

class PrompterPair {
 protected:
  // The routes and the host's hook; afterHostOpened runs once the host's prompter has opened.
  // The services are paired by the caller, which may set them up first.
  void setUpPrompters(std::function<void()> afterHostOpened = {}) {
    // The controller's prompter is the current route, so that the host can close it.
    stack = std::make_unique<QStackedWidget>();
    navigator = std::make_unique<Navigator>(stack.get());
    Navigator::setInstance(navigator.get());
    navigator->setRoutes({{QStringLiteral("/editor"), [] { return new QWidget; }, {}, RouteTransition::none},
                          {QStringLiteral("/prompter"), [] { return new QWidget; },
                           {{}, [this] { closeSide(controllerSide); }}, RouteTransition::none}});
    navigator->replace(QStringLiteral("/editor"));
    RemoteManagerService::Hooks hooks;
    hooks.setupPrompter = [this, afterHostOpened](const ClientRequestSetupCommand& c) {
      hostSide.controller.reset();
      open(hostSide, pair.host.get(),
           PrompterController::routeArguments(int(c.editorCursorOffset), enumFromName<FullScreenMode>(c.fullScreenMode),
                                              true, c.universalDocument, c.voiceScroll));
      if (afterHostOpened) afterHostOpened();
    };
    RemoteManagerService::setHooks(hooks);
  }
  // Both prompters close as their routes would, and go.
  void closePrompters() {
    for (PrompterSide* side : {&controllerSide, &hostSide}) closeSide(*side);
    for (PrompterSide* side : {&controllerSide, &hostSide})
      if (side->controller) waitUntil([side] { return side->controller->isClosed(); });
    controllerSide.controller.reset();
    hostSide.controller.reset();
  }
  void tearDownPrompters() {
    RemoteManagerService::setHooks({});
    Navigator::setInstance(nullptr);
    navigator.reset();
    ServiceRegistry::instance().clear();
  }

  void open(PrompterSide& side, RemoteManagerService* service, QVariantMap args) {
    side.controller = std::make_unique<PrompterController>(std::move(args));
    side.controller->setRemoteManagerService(service);
    side.controller->setTickerFactory([&side](QObject* parent) { return side.ticker = new ManualFrameTicker(parent); });
    side.controller->setLeaveRouteHandler([this, &side] {
      if (&side == &controllerSide && navigator->currentRoute() == QLatin1String("/prompter")) navigator->back();
      else closeSide(side);
    });
    side.controller->onInit();
    side.controller->onViewResized({800, 600});
    side.controller->attachScrollView([](double) {}, 600);  // as the page does
    side.controller->onReady();
  }
  void closeSide(PrompterSide& side) {
    if (!side.controller || side.controller->isClosing()) return;
    side.left = true;
    spawn(side.controller->onClose());
  }
  static bool started(const PrompterSide& side) {
    return side.controller && side.controller->configureState() == ConfigureStates::start;
  }
  // The controller's listeners, recording in `into` every command as it arrives.
  void captureAtController(QList<Json>& into) {
    QPointer<ControllerPrompterInterface> role = controllerSide.controller->controllerInterface();
    pair.controller->clientAddPrompterCommandListener(
        [&into, role](const QString& d) {
          into.append(parseJson(d));
          if (role) role->onCommand(d);
        },
        [role](const RemoteTickValues& v) {
          if (role) role->onTickValues(v);
        },
        role);
  }

  std::unique_ptr<QStackedWidget> stack;
  std::unique_ptr<Navigator> navigator;
  RemotePair pair;
  PrompterSide controllerSide, hostSide;
};

}  // namespace TestSupport
