#pragma once
// Rendered pictures of the lines near the viewport, so a frame blits them instead of filling the
// outlines of large glyphs again (text this size is beyond the glyph cache). Bounded to the lines
// around the viewport; dropped when the layout, the scale, the background or the tint colour
// changes. A picture carries the voice-scroll tint it was drawn with and is drawn again when that changes.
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
  void prepare(const ScriptLayoutResult& layout, double scaleX, double scaleY, double dpr, QColor tint = {});
  // The picture of a line drawn with this tint (per sub-line; empty for none), else null.
  QImage* find(int index, const std::vector<bool>& tint = {});
  QImage& insert(int index, QImage image, std::vector<bool> tint = {});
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
  QColor _tint;
  struct Picture {
    QImage image;
    std::vector<bool> tint;
  };
  std::unordered_map<int, Picture> _images;
};
