#pragma once
// The application's own route table for tests that open the prompter through the navigator.
#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QPointer>
#include <QVector>
#include "core/frame_ticker.h"
#include "core/navigator.h"
#include "core/window_manager.h"
#include "globals/controllers/global_controller.h"
#include "modules/prompter/prompter_controller.h"
#include "routes/app_pages.h"

namespace TestSupport {
// Every route of the application, with the prompter stepped by hand through `ticker`. With `editorStandIn` a plain
// "/test-editor" route is added, so a prompter can be opened over something lighter than the real editor.
inline QVector<RouteDefinition> appRoutesWithManualTicker(QPointer<ManualFrameTicker>& ticker, bool editorStandIn) {
  QVector<RouteDefinition> routes = AppPages::pages();
  for (RouteDefinition& route : routes)
    if (route.name == QLatin1String(PrompterController::routeName))
      route.binding = PrompterController::binding([&ticker](QObject* parent) { return ticker = new ManualFrameTicker(parent); });
  if (editorStandIn)
    routes.append({QStringLiteral("/test-editor"), [] { return new QLabel(QStringLiteral("Editor")); }, {}, RouteTransition::none});
  return routes;
}

// A window showing the application's routes, as the main window does: `navigator` is made, set as the instance and
// (with a `global`) keeps its current route up to date. The window is the caller's to show and delete.
inline QWidget* appRouteWindow(Navigator*& navigator, GlobalController* global) {
  auto* window = new QWidget;
  auto* layout = new QVBoxLayout(window);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* stack = new QStackedWidget(window);
  layout->addWidget(stack);
  navigator = new Navigator(stack, window);
  Navigator::setInstance(navigator);
  if (global)
    QObject::connect(navigator, &Navigator::routeChanged, global, [global](const QString& name) { global->currentRoute = name; });
  navigator->setRoutes(AppPages::pages());
  WindowManager::instance().attach(window);
  return window;
}
}  // namespace TestSupport
