#pragma once
// Monotonic milliseconds; code that measures time takes one so that tests can drive it.
#include <QtGlobal>
#include <functional>
#include "app_export.h"

using Clock = std::function<qint64()>;

// Milliseconds of the system's steady clock (never goes backwards, unaffected by clock changes).
APP_EXPORT Clock steadyClock();
