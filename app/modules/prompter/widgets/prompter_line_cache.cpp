/*
 * Keeps rendered line pictures keyed by line index, valid only for the layout, scale, pixel ratio,
 * background, layering and tint colour recorded by the last prepare call. A caller runs prepare
 * once per frame, then uses find or findText and insert for each visible line, then retain to trim
 * the pictures to the lines around the viewport.
 */
#include "modules/prompter/widgets/prompter_line_cache.h"
#include "modules/prompter/script_layout_result.h"

void PrompterLineCache::prepare(const ScriptLayoutResult& layout, double scaleX, double scaleY, double dpr, bool layered,
                                QColor tint) {
  // The layout is recognised by the address of its line array, its line count and its total
  // height, so a rebuilt layout with the same lines still starts the cache over.
  const bool same = _lines == layout.lines.data() && _count == layout.lines.size() &&
                    _height == layout.allLinesHeight && _scaleX == scaleX && _scaleY == scaleY && _dpr == dpr &&
                    _background == layout.backgroundColor && _layered == layered && _tint == tint;
  if (same) return;
  clear();
  _lines = layout.lines.data();
  _count = layout.lines.size();
  _height = layout.allLinesHeight;
  _scaleX = scaleX;
  _scaleY = scaleY;
  _dpr = dpr;
  _background = layout.backgroundColor;
  _layered = layered;
  _tint = tint;
}

QImage* PrompterLineCache::find(int index, const std::vector<bool>& tint) {
  auto it = _images.find(index);
  // The stored tint vector must equal the requested one exactly: a picture stored with {true,
  // false} is not returned for {true}, so the caller draws it again.
  return it == _images.end() || it->second.tint != tint ? nullptr : &it->second.shown;
}

const QImage* PrompterLineCache::findText(int index) const {
  auto it = _images.find(index);
  return it == _images.end() || it->second.text.isNull() ? nullptr : &it->second.text;
}

QImage& PrompterLineCache::insert(int index, QImage image, std::vector<bool> tint, QImage text) {
  Picture& picture = _images[index];
  picture.shown = std::move(image);
  picture.tint = std::move(tint);
  // An empty text keeps any text picture already stored, so a line re-inserted for a new tint
  // still has its glyphs to put together from.
  if (!text.isNull()) picture.text = std::move(text);
  return picture.shown;
}

void PrompterLineCache::retain(int first, int last) {
  // Example: first 10, last 20 and margin 2 keep indices 8 through 21.
  for (auto it = _images.begin(); it != _images.end();)
    it = it->first < first - margin || it->first >= last + margin ? _images.erase(it) : std::next(it);
}

void PrompterLineCache::clear() {
  _images.clear();
  // Resetting the recorded lines makes the next prepare start over.
  _lines = nullptr;
  _count = 0;
}
