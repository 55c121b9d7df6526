#pragma once
// The order Tab takes through a part of a screen made anew: Qt puts new widgets at the end of
// the window's chain, so rows rebuilt at the top would be reached last, after the title bar.
#include <QWidget>
#include "app_export.h"

namespace FocusOrder {
// Puts the Tab stops inside `root` right after `root` itself, in the order its children were
// made and laid out, depth first.
APP_EXPORT void followChildren(QWidget* root);
}  // namespace FocusOrder
