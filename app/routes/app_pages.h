#pragma once
// The route table: every screen of the application by name.
#include <QVector>
#include "app_export.h"
#include "core/navigator.h"

namespace AppPages {
APP_EXPORT QVector<RouteDefinition> pages();
}
