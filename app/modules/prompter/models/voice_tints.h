#pragma once
// Which sub-lines of the lines on screen carry the voice-scroll tint (handed to the recognizer and
// not yet recognized), and its colour. The controller keeps it; the painter draws it with the text.
#include <QColor>
#include <map>
#include <vector>

struct VoiceTints {
  QColor color;
  std::map<int, std::vector<bool>> lines;  // line index to, per sub-line of that line, whether it is tinted

  // None for a line without a tinted sub-line.
  const std::vector<bool>* find(int lineIndex) const {
    const auto it = lines.find(lineIndex);
    return it == lines.end() ? nullptr : &it->second;
  }
};
