#pragma once
// The prompter's side of voice scroll without window or recognizer: the script's sub-lines, the
// window of them handed to the recognizer, the ones recognized so far, the tints that follow, and
// how a recognition moves the position. The prompter controller drives it.
#include <QList>
#include <QMap>
#include <QString>
#include <functional>
#include <optional>
#include <set>
#include <vector>
#include "app_export.h"
#include "modules/prompter/models/voice_tints.h"

struct LineRecord;

struct VoiceSubLine {
  double yPos = 0;
  double yHeight = 0;
  QString text;
  int index = 0;      // counted over the script from 1
  int lineIndex = 0;  // of its line, from 0
  int place = 0;      // among its line's sub-lines, from 0
};

class APP_EXPORT VoiceScrollLines {
 public:
  // Every sub-line of the laid-out lines, in order; forgets the window and the recognized lines.
  void rebuild(const std::vector<LineRecord>& lines);
  const std::vector<VoiceSubLine>& subLines() const { return _subLines; }
  bool isEmpty() const { return _subLines.empty(); }
  // None for an index that names no sub-line of the script.
  const VoiceSubLine* subLine(int index) const;

  // The sub-lines from the first at or below pos to the last one wholly inside pos + viewport;
  // empty unless at least two are on screen.
  QMap<int, QString> windowAt(double pos, double viewport) const;
  // A window from elsewhere (a peer) names only sub-lines of this script, in one unbroken run.
  bool isValidWindow(const QMap<int, QString>& window) const;
  bool areValidIndexes(const QList<int>& indexes) const;

  const QMap<int, QString>& screenLines() const { return _screenLines; }
  const QList<int>& recognized() const { return _recognized; }
  // Each answers the lines whose tint changed.
  std::set<int> setScreenLines(QMap<int, QString> window);
  std::set<int> setRecognition(QMap<int, QString> window, QList<int> recognized);
  std::set<int> clear();

  struct Processed {
    bool moved = false;
    QMap<int, QString> window;
    QList<int> recognized;
    bool reset = false;
    std::set<int> changedLines;
  };
  // One recognizer result: while the share recognized of the window is above threshold (0 to 1),
  // the first recognized sub-line is read: advance(its height) moves the position and answers the
  // new one; the sub-line leaves the window and the next one joins it once it is wholly on screen.
  // Throws std::invalid_argument for an index that names no sub-line.
  Processed process(QMap<int, QString> window, QList<int> recognized, int lastPositionLine, double threshold,
                    double viewport, const std::function<double(double height)>& advance);

  const VoiceTints& tints() const { return _tints; }
  // ARGB with the opacity (0 to 1) as its alpha; every tint repaints.
  std::set<int> setTintColor(quint32 argb, double opacity);

 private:
  std::set<int> _refreshTints();

  std::vector<VoiceSubLine> _subLines;
  QMap<int, QString> _screenLines;
  QList<int> _recognized;
  VoiceTints _tints;
};
