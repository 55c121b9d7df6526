#include "modules/prompter/scroll_engine.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include "modules/prompter/models/script_state.h"

namespace {
// A frame gap longer than this means the application was away (background, debugger):
// the old estimate says nothing about the speed now.
constexpr qint64 maxFrameGapMs = 1000;
// Gaps are sampled for this long after each speed change.
constexpr qint64 sampleSpanMs = 1000;
// About 31 000 years: anything above is not a reading time but a broken input.
constexpr double maxTimeProgressMs = 1e15;

qint64 toWholeMs(double ms) {
  if (!std::isfinite(ms) || ms <= 0) return 0;
  return static_cast<qint64>(std::min(ms, maxTimeProgressMs));
}
}  // namespace

ScrollEngine::ScrollEngine(Clock clock) : _clock(clock ? std::move(clock) : steadyClock()) {
  initSpeedList();
}

void ScrollEngine::initSpeedList() {
  _speedList.clear();
  _speedList.reserve(ScriptState::speedCount);
  for (int i = 0; i <= 9; ++i) {
    if (i > 0) _speedList.push_back({i});
    _speedList.push_back({i, i + 1});
  }
}

void ScrollEngine::prepareForScript() {
  initSpeedList();
  resetSpeedStep();
  resetTimeProgress();
}

const std::vector<int>& ScrollEngine::speedCycle(int speedIndex) const {
  return _speedList[static_cast<size_t>(ScriptState::clampSpeedIndex(speedIndex))];
}

double ScrollEngine::meanPixelsPerFrame(int speedIndex) const {
  const auto& cycle = speedCycle(speedIndex);
  double sum = 0;
  for (int step : cycle) sum += step;
  return sum / static_cast<double>(cycle.size());
}

bool ScrollEngine::tick(ScriptState& state, double viewport, bool attached, bool scrollingAllowed) {
  if (!scrollingAllowed || state.isPaused || !attached) return false;
  const auto& cycle = speedCycle(state.speedIndex);
  if (++_speedStepIndex > static_cast<int>(cycle.size()) - 1) _speedStepIndex = 0;
  const int d = cycle[static_cast<size_t>(_speedStepIndex)];
  if (state.isMoveDownward) {
    state.pos += d;
    adjustLowerPos(state, viewport);
  } else {
    state.pos -= d;
    adjustUpperPos(state);
  }
  return true;
}

void ScrollEngine::adjustLowerPos(ScriptState& state, double viewport) const {
  if (state.pos + viewport > _allLinesHeight) {
    state.pos = _allLinesHeight - viewport;
    state.speedIndex = 0;
  }
}

void ScrollEngine::adjustUpperPos(ScriptState& state) const {
  if (state.pos < 0) {
    state.pos = 0;
    state.speedIndex = 0;
  }
}

double ScrollEngine::clampToRange(double pos) const {
  // A script shorter than its view ends above the start: its range runs the other way.
  const double end = std::isfinite(_allLinesHeight - _remoteViewHeight) ? _allLinesHeight - _remoteViewHeight : 0.0;
  if (!std::isfinite(pos)) return 0.0;
  return std::clamp(pos, std::min(0.0, end), std::max(0.0, end));
}

void ScrollEngine::calculateTimeProgress(const ScriptState& state) {
  const qint64 now = _clock();
  if (!_lastFrameMs) {
    _lastFrameMs = now;
    return;
  }
  const qint64 gap = now - *_lastFrameMs;
  _lastFrameMs = now;
  // A clock that went backwards is as unusable as a long absence.
  if (gap > maxFrameGapMs || gap < 0) {
    resetTimeProgress();
    return;
  }
  if (!_speedEstimate) {
    if (_gapSum + gap < sampleSpanMs) {
      _gapSum += gap;
      ++_gapCount;
      return;
    }
    // The gap that completes the span is not recorded. Without a positive mean gap (a first gap
    // of a whole second, or frames all within one millisecond) there is nothing to divide by:
    // the measurement simply starts again.
    const bool usable = _gapCount > 0 && _gapSum > 0;
    const double meanGap = usable ? static_cast<double>(_gapSum) / _gapCount : 0;
    _gapSum = 0;
    _gapCount = 0;
    if (!usable) return;
    _speedEstimate = meanPixelsPerFrame(state.speedIndex) / meanGap;
  }
  const double range = _allLinesHeight - _remoteViewHeight;
  if (!(range > 0)) {
    _timeProgressMs = 0;
    return;
  }
  const double distance = _showsRemainingTime ? range - state.pos : state.pos;
  _timeProgressMs = toWholeMs(distance / *_speedEstimate);
}

void ScrollEngine::resetTimeProgress() {
  _speedEstimate.reset();
  _gapSum = 0;
  _gapCount = 0;
}

QString ScrollEngine::formatTimeProgress(qint64 ms) {
  const qint64 seconds = std::max<qint64>(ms, 0) / 1000;
  return QStringLiteral("%1:%2:%3")
      .arg(seconds / 3600)
      .arg((seconds / 60) % 60, 2, 10, QLatin1Char('0'))
      .arg(seconds % 60, 2, 10, QLatin1Char('0'))
      .rightJustified(8, QLatin1Char('0'));
}

double ScrollEngine::scriptPercentage(const ScriptState* state) const {
  if (!state) return 0;
  const double range = _allLinesHeight - _remoteViewHeight;
  if (range == 0 || !std::isfinite(range)) return 0;
  const double share = state->pos / range;
  if (!std::isfinite(share)) return 0;
  return std::clamp(share, 0.0, 1.0);
}

int ScrollEngine::shownSpeed(int speedIndex) { return ScriptState::clampSpeedIndex(speedIndex) + 1; }
