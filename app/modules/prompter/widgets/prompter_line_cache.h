#pragma once
// Rendered pictures of the lines near the viewport, so a frame blits them instead of filling the
// outlines of large glyphs again (text this size is beyond the glyph cache). Bounded to the lines
// around the viewport; dropped when the layout, the scale, the background or the tint colour
// changes. With voice scroll a line also keeps its text alone on a clear ground: a picture for a
// new tint is then put together from it without drawing the glyphs again.
#include <QColor>
#include <QImage>
#include <unordered_map>
#include <vector>
#include "app_export.h"

struct ScriptLayoutResult;

class APP_EXPORT PrompterLineCache {
 public:
  // Lines kept beyond each end of the visible range.
  static constexpr int margin = 2;

  // Starts over unless the cache was filled for this layout at this scale and background.
  // layered: the lines keep their text pictures (voice scroll), tinted with tint.
  void prepare(const ScriptLayoutResult& layout, double scaleX, double scaleY, double dpr, bool layered = false,
               QColor tint = {});
  // The picture of a line as shown with this tint (per sub-line; empty for none), else null.
  QImage* find(int index, const std::vector<bool>& tint = {});
  // The line's text alone, when a layered picture of it was made.
  const QImage* findText(int index) const;
  QImage& insert(int index, QImage image, std::vector<bool> tint = {}, QImage text = {});
  // Drops every picture outside [first - margin, last + margin).
  void retain(int first, int last);
  void clear();
  int size() const { return int(_images.size()); }

 private:
  const void* _lines = nullptr;
  size_t _count = 0;
  double _height = 0;
  double _scaleX = 0;
  double _scaleY = 0;
  double _dpr = 0;
  QColor _background;
  bool _layered = false;
  QColor _tint;
  struct Picture {
    QImage shown;  // opaque: background, tint and text
    std::vector<bool> tint;
    QImage text;  // layered only
  };
  std::unordered_map<int, Picture> _images;
};
