#pragma once
// The prompter's text area: the laid-out box scaled into the window and mirrored per line, scrolled
// to the position the controller jumps it to each frame. Paints only the lines on screen.
#include <QWidget>
#include <utility>
#include "app_export.h"
#include "modules/prompter/widgets/prompter_line_cache.h"

struct ScriptLayoutResult;
struct VoiceTints;

class APP_EXPORT PrompterView : public QWidget {
  Q_OBJECT
 public:
  explicit PrompterView(QWidget* parent = nullptr);

  // Not owned; the controller keeps it for as long as the view is built on it.
  void setScriptLayout(const ScriptLayoutResult* layout);
  const ScriptLayoutResult* scriptLayout() const { return _layout; }
  // Not owned either; painted behind the text of the lines they name (none: no tints).
  void setVoiceTints(const VoiceTints* tints);

  // Where the text starts, in window pixels from the top: the lines scroll below what the screen
  // keeps at the top, not under it. 0 (the default): from the very top.
  void setTopInset(double windowPixels);
  // The list's place in the laid-out box, the inset taken off its top.
  QRectF listRect() const;

  // The scroll position in laid-out pixels; repaints when it moves.
  void jumpTo(double pos);
  double position() const { return _pos; }
  // The scroll list's height in laid-out pixels, the inset left out.
  double viewportHeight() const;

  // The lines [first, last) of the last frame painted.
  std::pair<int, int> lastPaintedLines() const { return _painted; }
  int cachedLines() const { return _cache.size(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  const ScriptLayoutResult* _layout = nullptr;
  const VoiceTints* _tints = nullptr;
  double _pos = 0;
  double _topInset = 0;  // window pixels
  PrompterLineCache _cache;
  std::pair<int, int> _painted{0, 0};
};
