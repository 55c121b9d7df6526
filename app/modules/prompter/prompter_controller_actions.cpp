// The prompter controller's actions: the fourteen handlers and the input registry they run from.
#include <QCoreApplication>
#include <QTimer>
#include "core/async.h"
#include "core/navigator.h"
#include "core/prompts.h"
#include "globals/models/universal_document.h"
#include "globals/models/universal_script.h"
#include "modules/prompter/prompter_controller.h"
#include "translations/app_translations.h"

// Maps each action to its handler; processInput runs only actions found here, so an action
// registered in the input registry but missing from this map does nothing.
void PrompterController::_buildPrompterActions() {
  using A = PrompterActions;
  // Adapts a parameterless member handler to the map's signature by ignoring the parameter.
  auto plain = [this](void (PrompterController::*handler)()) {
    return [this, handler](std::optional<int>) { (this->*handler)(); };
  };
  // Replaces the whole map; the two WithParameter entries do nothing when the entry carries no
  // index.
  _prompterActions = {
      {A::close, plain(&PrompterController::_closePrompter)},
      {A::togglePause, plain(&PrompterController::_togglePausePrompter)},
      {A::scrollUp, plain(&PrompterController::_scrollUpPrompter)},
      {A::scrollDown, plain(&PrompterController::_scrollDownPrompter)},
      {A::skipUp, plain(&PrompterController::_skipUpPrompter)},
      {A::skipDown, plain(&PrompterController::_skipDownPrompter)},
      {A::toStart, plain(&PrompterController::_toStartPrompter)},
      {A::toEnd, plain(&PrompterController::_toEndPrompter)},
      {A::previousBookmark, plain(&PrompterController::_toPreviousBookmark)},
      {A::nextBookmark, plain(&PrompterController::_toNextBookmark)},
      {A::toBookmarkWithParameter, [this](std::optional<int> i) { if (i) _toBookmark(*i); }},
      {A::previousScript, plain(&PrompterController::_toPreviousScript)},
      {A::nextScript, plain(&PrompterController::_toNextScript)},
      {A::toScriptWithParameter, [this](std::optional<int> i) { if (i) _toScript(*i); }},
  };
}

// With onlyGlobal, rebuilds the scripts menu (one panel command per script index) and registers
// the global inputs for the script count; otherwise rebuilds the active script's bookmark menu and
// registers its bookmark shortcuts. Both need a document.
void PrompterController::_registerInputs(bool onlyGlobal) {
  if (!_document) return;
  if (onlyGlobal) {
    _scriptMenuItems.clear();
    for (int i = 0; i < int(_document->scripts.size()); ++i)
      _scriptMenuItems.append({i, _document->scripts[size_t(i)]->name,
                               InputRegistry::panelCommand(PrompterActions::toScriptWithParameter, i)});
    _inputs.registerGlobal(int(_document->scripts.size()), _actionAssignments);
    return;
  }
  // The per-script part needs a ready script state because the bookmarks and their menu live in
  // it.
  if (!isScriptStateReady()) return;
  ScriptState& state = scriptState();
  state.bookmarkMenuItems.clear();
  // One entry per bookmark in bookmark order, empty where the bookmark has no shortcut.
  QList<std::optional<Json>> shortcuts;
  for (int i = 0; i < state.bookmarks.size(); ++i) {
    shortcuts.append(state.bookmarks.at(i).shortcut);
    state.bookmarkMenuItems.append(
        {i, state.bookmarks.at(i).title, InputRegistry::panelCommand(PrompterActions::toBookmarkWithParameter, i)});
  }
  _inputs.registerForScript(shortcuts, _actionAssignments);
  // Only the active script's bookmark button is redrawn, not the whole screen.
  updateMarkDirty({PrompterUpdateIds::bookmarkMenuButton(activeScriptIndex())});
}

// Drops null commands and every command once closing has begun; otherwise the command goes through
// _prompterInterface, which is this controller by default.
void PrompterController::handleInput(CommandPtr command) {
  if (!command || _closing) return;
  _prompterInterface->processInput(*command, std::nullopt);
}

// Returns the action that ran, or nullopt when the command is unknown, the action has no handler,
// or a given allowPerformLocally list excludes it. For example, a list holding only togglePause
// refuses a command bound to nextScript without running it; a nullopt list allows every action.
std::optional<PrompterActions> PrompterController::processInput(
    const BaseCommand& command, const std::optional<QList<PrompterActions>>& allowPerformLocally) {
  const InputRegistry::Entry* found = _inputs.find(command);
  if (!found) return std::nullopt;
  // A handler may change the registry (a script set-up): run from a copy of the entry.
  const InputRegistry::Entry entry = *found;
  const auto handler = _prompterActions.find(entry.action);
  if (handler == _prompterActions.end()) return std::nullopt;
  if (allowPerformLocally && !allowPerformLocally->contains(entry.action)) return std::nullopt;
  // The index of a jump is the registry's, never what the incoming command carries.
  handler->second(entry.parameter);
  return entry.action;
}

// Falls back to the translated "none" label when no keyboard key is bound to the action.
QString PrompterController::getKeyboardShortcutTooltip(PrompterActions action) const {
  const std::optional<KeyboardInputCommand> key = _inputs.firstKeyboardCommand(action);
  const QString label = key ? key->getKeyLabel() : tr_(QStringLiteral("placeholderNone"));
  return tr_(QStringLiteral("prompterPanelKeyboardShortcutTooltip"), {label});
}

// Hands the recognizer the current pause state after a pause or a jump; the coroutine runs
// detached via spawn.
void PrompterController::_voiceRestart() {
  if (_closing || !isSpeechRecognizerActivated() || !isScriptStateReady()) return;
  spawn(_prompterInterface->voiceScrollToggleSpeechRecognizer(scriptState().isPaused));
}

// Does nothing once closing; a second close action while the first is under way is ignored.
void PrompterController::_closePrompter() {
  if (_closing) return;
  _calledFromInterface = true;
  // Dialogs and sheets over the prompter go first (bounded: a prompt that refuses stays).
  for (int open = Prompts::instance().openCount(); open > 0; --open) Prompts::instance().closeTop();
  // A leave-route handler, when set, replaces the navigator; otherwise back() runs only while
  // "/prompter" is on top, else onClose runs directly.
  if (_leaveRoute) {
    _leaveRoute();
    return;
  }
  Navigator* navigator = Navigator::instance();
  if (navigator && navigator->currentRoute() == QLatin1String(routeName)) navigator->back();
  else spawn(onClose());
}

// Flips the pause state, redraws the pause button and restarts voice scroll.
void PrompterController::_togglePausePrompter() {
  if (!isScriptStateReady()) return;
  ScriptState& state = scriptState();
  state.isPaused = !state.isPaused;
  updateMarkDirty({PrompterUpdateIds::togglePauseButton});
  _voiceRestart();
}

// Speed changes: a paused script starts first (turning to the asked direction at the slowest
// step when it moved the other way), then the step applies in the direction it now has.
void PrompterController::_changeSpeed(bool forward) {
  if (!isScriptStateReady()) return;
  ScriptState& state = scriptState();
  if (state.isPaused) {
    _togglePausePrompter();
    if (state.isMoveDownward != forward) {
      state.speedIndex = 0;
      state.isMoveDownward = forward;
    }
  }
  // Worked example: moving downward at speedIndex 2, a backward step gives 1; at 0 it gives -1,
  // which becomes 0 with the direction turned. Paused and moving up, a forward step unpauses, sets
  // 0 downward, then raises it to 1.
  if (state.isMoveDownward == forward) {
    state.speedIndex = std::min(state.speedIndex + 1, ScriptState::maxSpeedIndex);
  } else if (--state.speedIndex < 0) {
    state.speedIndex = 0;
    state.isMoveDownward = forward;
  }
  _engine.resetTimeProgress();
  updateMarkDirty({PrompterUpdateIds::progressIndicator});
}

// "Up" speeds the downward movement: forward means isMoveDownward true.
void PrompterController::_scrollUpPrompter() { _changeSpeed(true); }

void PrompterController::_scrollDownPrompter() { _changeSpeed(false); }

// Moves one viewport height toward larger positions, then lets the engine adjust against the lower
// end using that height.
void PrompterController::_skipUpPrompter() {
  if (!isScriptStateReady()) return;
  scriptState().pos += viewport();
  _engine.adjustLowerPos(scriptState(), viewport());
  _voiceRestart();
}

// Moves one viewport height toward smaller positions, then lets the engine adjust against the
// upper end.
void PrompterController::_skipDownPrompter() {
  if (!isScriptStateReady()) return;
  scriptState().pos -= viewport();
  _engine.adjustUpperPos(scriptState());
  _voiceRestart();
}

// Goes to the first line after the leading filler lines; with fillerLineCount 3 of 10 lines, to
// lines[3].yPos. A layout of filler lines only leaves the position as it is.
void PrompterController::_toStartPrompter() {
  if (!isScriptStateReady() || !_layout) return;
  // The layout never reports a negative filler count, so a view lower than a filler line goes to line 0.
  const int first = std::max(0, _layout->fillerLineCount);
  if (first >= int(_layout->lines.size())) return;
  scriptState().pos = _layout->lines[size_t(first)].yPos;
  _engine.adjustUpperPos(scriptState());
  _voiceRestart();
}

// With startAtCursor the end is the total height minus the viewport; otherwise the top of the
// first trailing filler line minus the viewport, e.g. 10 lines and 3 fillers give lines[7].yPos -
// viewport. Without filler lines, or more than there are lines, nothing moves.
void PrompterController::_toEndPrompter() {
  if (!isScriptStateReady() || !_layout) return;
  const int count = int(_layout->lines.size());
  const int filler = _layout->fillerLineCount;
  if (_layout->startAtCursor) {
    scriptState().pos = _layout->allLinesHeight - viewport();
  } else if (filler > 0 && filler <= count) {
    scriptState().pos = _layout->lines[size_t(count - filler)].yPos - viewport();
  } else {
    return;
  }
  _engine.adjustLowerPos(scriptState(), viewport());
  _voiceRestart();
}

// Wraps: with no active bookmark (-1) or the first one active, goes to the last; with 4 bookmarks
// and index 0 active, to 3.
void PrompterController::_toPreviousBookmark() {
  if (!isScriptStateReady()) return;
  const ScriptState& state = scriptState();
  const int count = int(state.bookmarks.size());
  if (count == 0) return;
  int index = state.activeBookmarkIndex == -1 ? count - 1 : state.activeBookmarkIndex - 1;
  if (index < 0) index = count - 1;
  _toBookmark(index);
}

// Wraps: with no active bookmark goes to 0; from the last one back to 0.
void PrompterController::_toNextBookmark() {
  if (!isScriptStateReady()) return;
  const ScriptState& state = scriptState();
  const int count = int(state.bookmarks.size());
  if (count == 0) return;
  int index = state.activeBookmarkIndex == -1 ? 0 : state.activeBookmarkIndex + 1;
  if (index >= count) index = 0;
  _toBookmark(index);
}

// Out-of-range indexes are ignored; both engine adjustments run before the bookmark is marked
// active.
void PrompterController::_toBookmark(int index) {
  if (!isScriptStateReady()) return;
  ScriptState& state = scriptState();
  if (index < 0 || index >= int(state.bookmarks.size())) return;
  state.pos = state.bookmarks.at(index).y;
  _engine.adjustUpperPos(state);
  _engine.adjustLowerPos(state, viewport());
  state.activeBookmarkIndex = index;
  updateMarkDirty({PrompterUpdateIds::bookmarkMenuButton(activeScriptIndex())});
  _voiceRestart();
}

// Wraps from the first script to the last; _toNextScript wraps from the last to the first.
void PrompterController::_toPreviousScript() {
  if (!_document || _document->scripts.empty()) return;
  int index = activeScriptIndex() - 1;
  if (index < 0) index = int(_document->scripts.size()) - 1;
  _toScript(index);
}

void PrompterController::_toNextScript() {
  if (!_document || _document->scripts.empty()) return;
  int index = activeScriptIndex() + 1;
  if (index >= int(_document->scripts.size())) index = 0;
  _toScript(index);
}

// Goes through _prompterInterface rather than calling toScript directly.
void PrompterController::_toScript(int index) { _prompterInterface->toScript(index); }

// Ignores the active index and out-of-range indexes; the screen is rebuilt only when the set-up
// succeeds.
void PrompterController::toScript(int index) {
  if (!_document || index == activeScriptIndex() || index < 0 || index >= int(_document->scripts.size())) return;
  if (!setupScript(index)) return;
  updateMarkDirty();
}
