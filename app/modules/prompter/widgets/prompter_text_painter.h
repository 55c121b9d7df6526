#pragma once
// Paints one frame of the prompter's text area from the cached line layouts: the box of the laid-out
// view size scaled into the window, its margins, the cue marker and the lines on screen, each
// mirrored about its own centre when the layout says so. Window-free, so benchmarks use it too.
#include <QColor>
#include <QRectF>
#include <QSizeF>
#include <QTransform>
#include <utility>
#include <vector>
#include "app_export.h"

class PrompterLineCache;
class QPainter;
struct LineRecord;
struct ScriptLayoutResult;
struct VoiceTints;

class APP_EXPORT PrompterTextPainter {
 public:
  PrompterTextPainter() = delete;

  // The columns of the box (in laid-out coordinates): cue marker and scroll list. The list starts
  // topInset below the box's top, clear of what the screen lays over it there.
  struct Columns {
    QRectF cueMarker;
    QRectF list;
  };
  static Columns columns(const ScriptLayoutResult& layout, double topInset = 0);
  // How far below the box's top the list starts so that it begins windowTop window pixels down,
  // in a window of the size the layout was made for.
  static double topInsetFor(const ScriptLayoutResult& layout, double windowTop);

  // From laid-out coordinates to the window: scaled by localViewScale, centred (may overflow).
  static QTransform boxTransform(const ScriptLayoutResult& layout, const QSizeF& window);
  // The mirror of one line of size (w, h) about its centre.
  static QTransform lineTransform(const ScriptLayoutResult& layout, double width, double height);

  // Indexes [first, last) of the lines that reach into [top, bottom), found by binary search on yPos.
  static std::pair<int, int> visibleLines(const std::vector<LineRecord>& lines, double top, double bottom);

  // Where the cue marker's icon stands in the box.
  static QRectF cueMarkerRect(const ScriptLayoutResult& layout);

  // Background, lines and cue marker with the list scrolled to pos; answers the lines painted.
  // With a cache, lines are drawn once into pictures and blitted while the view is only scaled.
  // With tints (voice scroll), each line's tint lies behind its text, drawn in the same pass; the
  // cache then also keeps each line's text alone, so a changed tint never draws the glyphs again.
  static std::pair<int, int> paint(QPainter& painter, const ScriptLayoutResult& layout, double pos,
                                   const QSizeF& window, PrompterLineCache* cache = nullptr,
                                   const VoiceTints* tints = nullptr, double topInset = 0);
  // One line at the painter's transform (its own coordinates): the tint of each tinted sub-line,
  // as wide as the line and as high as the sub-line, then the text.
  static void drawTextLine(QPainter& painter, const ScriptLayoutResult& layout, const LineRecord& line,
                           const std::vector<bool>* tint, const QColor& tintColor, const QRectF& clip = {});
  static void drawTint(QPainter& painter, const LineRecord& line, const std::vector<bool>* tint, const QColor& tintColor,
                       const QRectF& clip = {});
};
