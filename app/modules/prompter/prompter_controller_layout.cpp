// The prompter controller's script set-up, per-frame tick and cursor hand-back.
#include <QGuiApplication>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>
#include "globals/controllers/app_logger.h"
#include "globals/controllers/global_controller.h"
#include "globals/models/universal_document.h"
#include "modules/prompter/prompter_controller.h"
#include "modules/prompter/script_layout.h"
#include "globals/controllers/app_profile.h"
#include "services/remote_manager/remote_connection.h"
#include "services/remote_manager/remote_manager_service.h"

namespace {
// The cue-marker name must be one of the offered images; the screen draws it by that name
// (GlobalController::renderCueMarkerImage).
QString validateCueMarkerImage(const QString& name) {
  int matches = 0;
  for (const CueMarkerImage& image : GlobalController::supportedCueMarkerImages()) matches += image.name == name ? 1 : 0;
  if (matches != 1) throw std::invalid_argument("Unknown cue marker image: " + toStd(name));
  return name;
}

// Editor offsets count one character per bookmark embed; the laid-out script has none. A
// bookmark's laid-out offset b_j stands at b_j + j in the editor's script, and the laid-out
// character at b_j is the line end that follows the embed there: the embed lies before it.
qsizetype laidOutToEditor(qsizetype offset, const std::vector<BookmarkOffset>& bookmarks) {
  qsizetype before = 0;
  for (const BookmarkOffset& b : bookmarks) before += b.documentOffset <= offset ? 1 : 0;
  return offset + before;
}

qsizetype editorToLaidOut(qsizetype offset, const std::vector<BookmarkOffset>& bookmarks) {
  qsizetype before = 0;
  for (size_t j = 0; j < bookmarks.size(); ++j) before += bookmarks[j].documentOffset + qsizetype(j) < offset ? 1 : 0;
  return offset - before;
}
}  // namespace

bool PrompterController::setupScript(int scriptIndex, const std::optional<Json>& hostResult) {
  if (_closing || !_document) return false;
  ScriptLayoutInput in;
  in.document = _document.get();
  in.scriptIndex = scriptIndex;
  in.localViewSize = _layoutViewSize();
  in.hostDeviceSize = _prompterMode == PrompterModes::controller ? _hostDeviceSize : std::nullopt;
  in.fullScreenMode = enumName(_fullScreenMode);
  in.editorCursorOffset = _editorCursorOffset;
  in.voiceScrollOn = _voiceScroll.modelId.has_value();
  in.isHost = _prompterMode == PrompterModes::host;
  in.hostResult = hostResult;
  in.startAtCursor = _startAtCursor;
  in.cueMarkerImageValidator = validateCueMarkerImage;
  ScriptLayoutResult result;
  try {
    result = ScriptLayout::setupScript(in);
  } catch (const std::exception& e) {
    _failAndClose(QStringLiteral("Unable to lay out the script: ") + QString::fromUtf8(e.what()));
    return false;
  }
  _startAtCursor = result.startAtCursor;
  ScriptState& state =
      _scriptStates.try_emplace(scriptIndex, result.initialScrollPaused, result.initialSpeedIndex).first->second;
  if (const std::optional<double> y = _cursorPosition(result)) state.pos = *y;
  state.bookmarks.clear();
  for (const BookmarkEntry& b : result.bookmarks)
    state.bookmarks.append({b.title, b.shortcut ? std::optional<Json>(b.shortcut->toJson()) : std::nullopt, b.y});
  if (state.activeBookmarkIndex >= state.bookmarks.size()) state.activeBookmarkIndex = -1;
  _layout = std::move(result);
  _engine.setAllLinesHeight(_layout->allLinesHeight);
  _engine.setRemoteViewHeight(_layout->remoteViewSize.height());
  _engine.setShowsRemainingTime(_layout->progressIndicatorType == ProgressIndicatorTypes::remainingTime);
  _registerInputs(false);
  _engine.prepareForScript();
  if (isSpeechRecognizerActivated()) _voiceSetup();
  return true;
}

std::optional<double> PrompterController::_cursorPosition(const ScriptLayoutResult& layout) const {
  if (_editorCursorOffset == -1) return std::nullopt;
  const qsizetype offset = editorToLaidOut(_editorCursorOffset, layout.bookmarkOffsets);
  const auto found = ScriptLayout::findSubLine(layout.lines, offset);
  if (!found) return std::nullopt;
  return layout.lines[size_t(found->first)].subLineExtents[size_t(found->second)].yPos;
}

void PrompterController::attachScrollView(std::function<void(double)> jump, double viewportHeight) {
  _jump = std::move(jump);
  setViewportHeight(viewportHeight);
}

void PrompterController::setViewportHeight(double viewportHeight) {
  if (std::isfinite(viewportHeight) && viewportHeight >= 0) _viewportHeight = viewportHeight;
}

void PrompterController::detachScrollView() {
  _jump = nullptr;
  _viewportHeight.reset();
}

double PrompterController::viewport() const {
  if (_viewportHeight) return *_viewportHeight;
  return _layout ? _layout->remoteViewSize.height() : 0.0;
}

void PrompterController::jumpToPosition(double pos) {
  if (!isScriptStateReady()) return;
  if (_engine.jumpToPosition(scriptState(), pos, isScrollViewAttached(), [this](double p) { _jumpView(p); }))
    updateMarkDirty({PrompterUpdateIds::progressIndicator});
}

void PrompterController::_onTick() {
  if (_closing || !isScriptStateReady()) return;
  ScriptState& state = scriptState();
  // While voice scroll listens (here or on the peer) its animation moves the view instead.
  const bool voiceListening = isSpeechRecognizerActivated() && _recognizerState == SpeechRecognizerActiveState::active;
  if (!voiceListening) {
    if (isVoiceAnimating()) _voiceAnimation->stop();
    _prompterInterface->jumpToPosition(state.pos);
  }
  if (_closing) return;
  _prompterInterface->syncTickValues(state.isPaused, state.speedIndex, state.isMoveDownward, state.pos);
  _engine.tick(state, viewport(), isScrollViewAttached(), _configureState == ConfigureStates::start);
  // Whatever paused or started it (a key, the host's tick values, another script), once a frame.
  _reportPlayback(false);
}

// Not on a controller of the remote profile (it has no editor of its own), nor on a host whose
// controller is a full instance (the run is the controller's document).
bool PrompterController::_handsCursorBack() const {
  if (_editorCursorOffset == -1) return false;
  if (_prompterMode == PrompterModes::controller)
    return !GlobalController::hasAppProfile() || GlobalController::appProfile().profileMode != ProfileModes::remote;
  if (_prompterMode == PrompterModes::host && _remoteManagerService && !_remoteManagerService->serverConnections().isEmpty()) {
    const QString profile = _remoteManagerService->serverConnections().first()->profileMode();
    return profile != QLatin1String("main") && profile != QLatin1String("voice");
  }
  return true;
}

void PrompterController::_syncEditorCursorOffset() {
  if (!_handsCursorBack() || !_layout || !isScriptStateReady()) return;
  const double pos = scriptState().pos;
  const std::vector<LineRecord>& lines = _layout->lines;
  auto contains = [pos](const SubLineExtent& e) { return e.yPos <= pos && pos <= e.yPos + e.yHeight; };
  bool found = false;
  qsizetype offset = 0;
  for (const LineRecord& line : lines) {
    if (line.subLineCount() == 0) continue;
    if (!found) {
      for (int k = 0; k < line.subLineCount(); ++k) {
        if (contains(line.subLineExtents[size_t(k)])) {
          offset = line.offsetRanges[size_t(k)].start;
          found = true;
          break;
        }
      }
    } else if (contains(line.subLineExtents.front())) {
      // At the boundary between two lines the lower one wins.
      offset = line.offsetRanges.front().start;
    }
  }
  if (!found && !lines.empty()) {
    // Read past the end (the end clamp of a short script, a jump from a peer): the last sub-line,
    // not the top of the script.
    const LineRecord* last = nullptr;
    for (const LineRecord& line : lines)
      if (line.subLineCount() > 0) last = &line;
    if (last && pos > last->subLineExtents.back().yPos + last->subLineExtents.back().yHeight)
      offset = last->offsetRanges.back().start;
  }
  const qsizetype editorOffset = laidOutToEditor(offset, _layout->bookmarkOffsets);
  if (AppLogger* logger = GlobalController::appLogger())
    logger->d(QStringLiteral("PrompterController._syncEditorCursorOffset(): prompterOffsetFound: ") +
              (found ? QStringLiteral("true") : QStringLiteral("false")) + QStringLiteral(", detectPos: ") +
              QString::number(pos) + QStringLiteral(", offset: ") + QString::number(editorOffset) + QStringLiteral(", "));
  // Without an editor to receive it (a host opened from another screen) the hand-back is skipped.
  if (_cursorSyncHandler) _cursorSyncHandler(activeScriptIndex(), int(editorOffset));
}
