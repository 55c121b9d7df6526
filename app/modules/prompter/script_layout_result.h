#pragma once
// What a script's set-up produces: sizes, margins, the measured lines, bookmarks, the run's look,
// from which ScriptLayout::resultMap builds the set-up result map sent to a paired controller.
#include <QColor>
#include <QMatrix4x4>
#include <QSizeF>
#include <QString>
#include <memory>
#include <optional>
#include <vector>
#include "globals/models/properties.h"
#include "modules/prompter/models/bookmark_entry.h"
#include "modules/prompter/models/bookmark_offset.h"
#include "modules/prompter/models/line_record.h"
#include "modules/prompter/models/prompter_text_style.h"

class UniversalScript;

struct ScriptLayoutResult {
  QSizeF remoteViewSize;
  QSizeF localViewSize;
  double scaleWidth = 1.0;
  double scaleHeight = 1.0;
  double localViewScale = 1.0;
  std::optional<PrompterTextStyle> textStyle;
  double leftMargin = 0.0;
  double rightMargin = 0.0;
  double cueMarkerSize = 0.0;
  double scrollableWidth = 0.0;
  bool startAtCursor = false;
  double fillerLineHeight = 0.0;
  int fillerLineCount = 0;  // never negative
  // The script whose blocks the line records hold: the prompter document's own script, left as it
  // is, or the host's laid-out script (sourceIsLaidOut). ScriptLayout::laidOutScript gives the
  // laid-out form, filler lines in and bookmark embeds out.
  std::shared_ptr<UniversalScript> sourceScript;
  bool sourceIsLaidOut = false;
  std::vector<BookmarkOffset> bookmarkOffsets;
  std::vector<LineRecord> lines;
  double allLinesHeight = 0.0;
  std::vector<BookmarkEntry> bookmarks;  // the active script state's new bookmark list
  std::optional<double> cursorPosition;  // the new pos when the editor cursor offset is set and found
  QColor backgroundColor;
  QMatrix4x4 matrixLine;
  bool isReversed = false;
  double cueMarkerVerticalPercentage = 0.0;
  QString cueMarkerImage;
  QColor cueMarkerColor;
  ProgressIndicatorTypes progressIndicatorType = ProgressIndicatorTypes::percentage;
  bool showSpeedIndicator = false;
  bool showDirectionIndicator = false;
  double indicatorOpacity = 0.0;
  bool initialScrollPaused = false;  // for a new script state
  int initialSpeedIndex = 0;
};
