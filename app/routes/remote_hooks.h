#pragma once
// Lets the remote service reach the editor and the prompter, which it may not know itself.
#include "app_export.h"

namespace RemoteHooks {
// The host's document requests go to the editor, a controller's run to the host prompter.
APP_EXPORT void install();
}  // namespace RemoteHooks
