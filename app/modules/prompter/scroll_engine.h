#pragma once
// Per-frame movement of the prompting position, the end clamps, the reading-time estimate and
// the share of the script passed. Window-free: the controller hands in the view's state.
#include <QString>
#include <optional>
#include <vector>
#include "app_export.h"
#include "core/clock.h"

class ScriptState;

class APP_EXPORT ScrollEngine {
 public:
  using SpeedList = std::vector<std::vector<int>>;

  explicit ScrollEngine(Clock clock = steadyClock());

  // Rebuilds the 19 cycles of whole pixels per frame.
  void initSpeedList();
  // What a script set-up does: fresh speed list, first step of the cycle, estimate measured anew.
  void prepareForScript();
  const SpeedList& speedList() const { return _speedList; }
  const std::vector<int>& speedCycle(int speedIndex) const;
  double meanPixelsPerFrame(int speedIndex) const;
  int speedStepIndex() const { return _speedStepIndex; }
  void resetSpeedStep() { _speedStepIndex = 0; }

  // Layout inputs: the height of all laid-out lines and of the view they were laid out for.
  void setAllLinesHeight(double height) { _allLinesHeight = height; }
  double allLinesHeight() const { return _allLinesHeight; }
  void setRemoteViewHeight(double height) { _remoteViewHeight = height; }
  double remoteViewHeight() const { return _remoteViewHeight; }
  // The remaining-time indicator counts what is left; the others what has been read.
  void setShowsRemainingTime(bool remaining) { _showsRemainingTime = remaining; }

  // Moves the position by one frame unless scrolling is not allowed yet (configure state not
  // start), the script is paused or the view is detached. Returns whether it moved.
  bool tick(ScriptState& state, double viewport, bool attached, bool scrollingAllowed);
  // Pushes pos to the view through jump and refreshes the estimate; a detached view is left
  // alone. Returns whether the progress indicator needs rebuilding.
  template <typename JumpFn>
  bool jumpToPosition(const ScriptState& state, double pos, bool attached, JumpFn&& jump) {
    if (!attached) return false;
    jump(pos);
    calculateTimeProgress(state);
    return true;
  }

  void adjustLowerPos(ScriptState& state, double viewport) const;
  void adjustUpperPos(ScriptState& state) const;
  // A position from elsewhere (the host's tick values) held between the script's start and the
  // last position of the view the script was laid out for.
  double clampToRange(double pos) const;

  void calculateTimeProgress(const ScriptState& state);
  void resetTimeProgress();
  qint64 timeProgress() const { return _timeProgressMs; }  // whole milliseconds
  std::optional<double> speedEstimate() const { return _speedEstimate; }  // pixels per ms
  QString timeProgressText() const { return formatTimeProgress(_timeProgressMs); }
  // H:MM:SS, left-padded with "0" to 8 characters: 83 s gives "00:01:23".
  static QString formatTimeProgress(qint64 ms);

  // Share of the scroll range passed, 0 to 1; 0 without a script state.
  double scriptPercentage(const ScriptState* state) const;
  // The speed as the page shows it, 1 to 19.
  static int shownSpeed(int speedIndex);

 private:
  Clock _clock;
  SpeedList _speedList;
  int _speedStepIndex = 0;
  double _allLinesHeight = 0;
  double _remoteViewHeight = 0;
  bool _showsRemainingTime = false;
  std::optional<qint64> _lastFrameMs;
  std::optional<double> _speedEstimate;
  // The recorded frame gaps are only ever averaged, so their sum and count stand for the list.
  qint64 _gapSum = 0;
  int _gapCount = 0;
  qint64 _timeProgressMs = 0;
};
