#pragma once
// The application's own route table for tests that open the prompter through the navigator.
#include <QLabel>
#include <QPointer>
#include <QVector>
#include "core/frame_ticker.h"
#include "core/navigator.h"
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
}  // namespace TestSupport
