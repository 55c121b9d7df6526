/*
 * Keeps a flat list of every sub-line of the laid-out script, the window of them offered to the
 * recognizer and the indexes recognized so far, and turns these into per-line tint flags. rebuild
 * fills the list and drops the window and the recognition. setScreenLines, setRecognition, clear
 * and process change the window or the recognition and then call _refreshTints, which answers the
 * line indexes whose tints must be repainted. process also moves the position forward through the
 * caller's advance callback as recognized sub-lines are used up. subLine is the one lookup every
 * other method uses to check an index.
 */
#include "modules/prompter/voice_scroll_lines.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include "modules/prompter/models/line_record.h"

void VoiceScrollLines::rebuild(const std::vector<LineRecord>& lines) {
  _subLines.clear();
  // Line by line, in order: lineIndex and place come from the loop positions, while the index is
  // taken from the record itself.
  for (size_t i = 0; i < lines.size(); ++i) {
    const LineRecord& line = lines[i];
    for (int k = 0; k < line.subLineCount(); ++k)
      _subLines.push_back({line.subLineExtents[size_t(k)].yPos, line.subLineExtents[size_t(k)].yHeight,
                           line.subLineTexts[size_t(k)], line.subLineIndexes[size_t(k)], int(i), k});
  }
  // A window or recognition kept from the last layout could name sub-lines it no longer has; the
  // refresh then empties the tints, and its answer is not used here.
  _screenLines.clear();
  _recognized.clear();
  _refreshTints();
}

const VoiceSubLine* VoiceScrollLines::subLine(int index) const {
  // Indexes run from 1 without gaps, so the index is the place; the check keeps that honest.
  if (index < 1 || index > int(_subLines.size())) return nullptr;
  // Looked up by position: index 5 is read from slot 4, and a gap or duplicate in the indexes
  // makes the check fail, giving null instead of the wrong sub-line.
  const VoiceSubLine& found = _subLines[size_t(index - 1)];
  return found.index == index ? &found : nullptr;
}

QMap<int, QString> VoiceScrollLines::windowAt(double pos, double viewport) const {
  QMap<int, QString> window;
  // Binary search on yPos, so the sub-lines must be ordered by height; first is the first sub-line
  // starting at or below pos.
  const auto first = std::lower_bound(_subLines.begin(), _subLines.end(), pos,
                                      [](const VoiceSubLine& s, double y) { return s.yPos < y; });
  if (first == _subLines.end()) return window;
  auto last = _subLines.end();
  // Stops at the first sub-line that ends below pos + viewport; ones sharing first's yPos never
  // become last. With pos 100, viewport 300 and sub-lines at 100, 140 and 400, each 40 high, the
  // second ends at 180 and becomes last, and the third ends at 440 and stops the loop.
  for (auto it = std::next(first); it != _subLines.end() && it->yPos + it->yHeight <= pos + viewport; ++it)
    if (it->yPos > first->yPos) last = it;
  if (last == _subLines.end()) return window;
  for (int index = first->index; index <= last->index; ++index)
    if (const VoiceSubLine* s = subLine(index)) window.insert(index, s->text);
  return window;
}

bool VoiceScrollLines::isValidWindow(const QMap<int, QString>& window) const {
  // The run may start at any key, but each next key must be one more and name a real sub-line: {3,
  // 4, 6} fails at 6. An empty window passes.
  int expected = window.isEmpty() ? 0 : window.firstKey();
  for (auto it = window.cbegin(); it != window.cend(); ++it, ++expected)
    if (it.key() != expected || !subLine(it.key())) return false;
  return true;
}

bool VoiceScrollLines::areValidIndexes(const QList<int>& indexes) const {
  // An empty list passes, and duplicates are not refused.
  return std::all_of(indexes.cbegin(), indexes.cend(), [this](int i) { return subLine(i) != nullptr; });
}

std::set<int> VoiceScrollLines::setScreenLines(QMap<int, QString> window) {
  _screenLines = std::move(window);
  return _refreshTints();
}

std::set<int> VoiceScrollLines::setRecognition(QMap<int, QString> window, QList<int> recognized) {
  _screenLines = std::move(window);
  _recognized = std::move(recognized);
  return _refreshTints();
}

std::set<int> VoiceScrollLines::clear() {
  _screenLines.clear();
  _recognized.clear();
  return _refreshTints();
}

VoiceScrollLines::Processed VoiceScrollLines::process(QMap<int, QString> window, QList<int> recognized,
                                                      int lastPositionLine, double threshold, double viewport,
                                                      const std::function<double(double)>& advance) {
  Processed out;
  // Installing the new window and recognition already changes tints, so these lines are answered
  // even when nothing moves.
  out.changedLines = setRecognition(std::move(window), std::move(recognized));
  // No share can be above 100 %: at 100 % the whole window heard is enough.
  auto enough = [this, threshold] {
    const double ratio = double(_recognized.size()) / double(_screenLines.size());
    // With threshold 0.5 and four sub-lines in the window, two recognized give 0.5, not enough;
    // three give 0.75, enough.
    return threshold >= 1.0 ? ratio >= 1.0 : ratio > threshold;
  };
  // The empty window is checked first, so the ratio is never taken over zero lines.
  if (_screenLines.isEmpty() || !enough()) return out;
  while (!_screenLines.isEmpty() && !_recognized.isEmpty() && enough()) {
    // Sub-lines are read in the order the recognizer listed them, not by index.
    const int read = _recognized.takeFirst();
    const VoiceSubLine* sub = subLine(read);
    if (!sub) throw std::invalid_argument("recognized sub-line " + std::to_string(read) + " is not in the script");
    const double pos = advance(sub->yHeight);
    out.moved = true;
    // Both lists shrink by one, so the share is taken anew on each pass: four in the window and
    // three recognized at threshold 0.5 give 2/3 after one read and 1/2 after two, which stops.
    _screenLines.remove(read);
    if (_screenLines.isEmpty()) break;
    // At most one sub-line joins per read: the one after the window's last key, and only once it
    // fits wholly below the new position.
    const VoiceSubLine* next = subLine(_screenLines.lastKey() + 1);
    if (next && next->yPos + next->yHeight <= pos + viewport) _screenLines.insert(next->index, next->text);
  }
  const std::set<int> changed = _refreshTints();
  out.changedLines.insert(changed.begin(), changed.end());
  out.window = _screenLines;
  out.recognized = _recognized;
  // True once lastPositionLine is no longer among the recognized indexes left, including when it
  // was just read.
  out.reset = !_recognized.contains(lastPositionLine);
  return out;
}

std::set<int> VoiceScrollLines::setTintColor(quint32 argb, double opacity) {
  QColor color = QColor::fromRgba(argb);
  // A non-finite opacity counts as 0; 0.5 gives lround(127.5) = 128 for the alpha.
  const double clamped = std::isfinite(opacity) ? std::clamp(opacity, 0.0, 1.0) : 0.0;
  color.setAlpha(int(std::lround(255.0 * clamped)));
  _tints.color = color;
  std::set<int> all;
  // The colour applies to every tinted line, so all of them are answered while their flags stay as
  // they were.
  for (const auto& [line, _] : _tints.lines) all.insert(line);
  return all;
}

std::set<int> VoiceScrollLines::_refreshTints() {
  // Per line index, a true at place k marks its sub-line k as in the window, not yet recognized
  // and not blank; the vector is padded with false up to k.
  std::map<int, std::vector<bool>> lines;
  for (auto it = _screenLines.cbegin(); it != _screenLines.cend(); ++it) {
    const VoiceSubLine* sub = subLine(it.key());
    if (!sub || _recognized.contains(it.key()) || it.value().trimmed().isEmpty()) continue;
    std::vector<bool>& flags = lines[sub->lineIndex];
    const size_t k = size_t(sub->place);
    if (flags.size() <= k) flags.resize(k + 1, false);
    flags[k] = true;
  }
  std::set<int> changed;
  // A line is answered when its flags differ or it lost them all; the next loop adds lines that
  // have flags for the first time.
  for (const auto& [line, flags] : _tints.lines) {
    const auto now = lines.find(line);
    if (now == lines.end() || now->second != flags) changed.insert(line);
  }
  for (const auto& [line, _] : lines)
    if (!_tints.lines.count(line)) changed.insert(line);
  _tints.lines = std::move(lines);
  return changed;
}
