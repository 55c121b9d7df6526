/*
 * Builds a script's state, clamping speed indexes into 0..18: 25 becomes 18, -3 becomes 0.
 */
#include "modules/prompter/models/script_state.h"

#include <algorithm>

ScriptState::ScriptState(bool initialPaused, int initialSpeedIndex)
    : isPaused(initialPaused), speedIndex(clampSpeedIndex(initialSpeedIndex)) {}

int ScriptState::clampSpeedIndex(int speedIndex) { return std::clamp(speedIndex, 0, maxSpeedIndex); }
