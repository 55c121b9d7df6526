#pragma once
// One entry of the prompter's scripts or bookmarks menu: choosing it hands command to
// PrompterController::handleInput, like any other input.
#include <QString>
#include "globals/models/base_command.h"

struct PrompterMenuItem {
  static constexpr int entryHeight = 48;
  int value = 0;    // the script or bookmark index
  QString title;    // shown on one line, cut with an ellipsis
  CommandPtr command;
};
