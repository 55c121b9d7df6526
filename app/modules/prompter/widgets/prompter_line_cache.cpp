#include "modules/prompter/widgets/prompter_line_cache.h"
#include "modules/prompter/script_layout_result.h"

void PrompterLineCache::prepare(const ScriptLayoutResult& layout, double scaleX, double scaleY, double dpr) {
  const bool same = _lines == layout.lines.data() && _count == layout.lines.size() &&
                    _height == layout.allLinesHeight && _scaleX == scaleX && _scaleY == scaleY && _dpr == dpr &&
                    _background == layout.backgroundColor;
  if (same) return;
  clear();
  _lines = layout.lines.data();
  _count = layout.lines.size();
  _height = layout.allLinesHeight;
  _scaleX = scaleX;
  _scaleY = scaleY;
  _dpr = dpr;
  _background = layout.backgroundColor;
}

QImage* PrompterLineCache::find(int index) {
  auto it = _images.find(index);
  return it == _images.end() ? nullptr : &it->second;
}

QImage& PrompterLineCache::insert(int index, QImage image) { return _images[index] = std::move(image); }

void PrompterLineCache::retain(int first, int last) {
  for (auto it = _images.begin(); it != _images.end();)
    it = it->first < first - margin || it->first >= last + margin ? _images.erase(it) : std::next(it);
}

void PrompterLineCache::clear() {
  _images.clear();
  _lines = nullptr;
  _count = 0;
}
