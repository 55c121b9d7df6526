#pragma once
// Lines without a blank whose characters are each of more than one 16-bit unit, as a person brings
// them (a name decorated with marks, a line of emoji, rare ideographs): no unit of them stands alone,
// so the editor cuts them into pieces at the ends of characters. Header only, for tests and benches.
#include <QString>
#include <vector>

namespace LongLines {
struct Kind {
  const char* name;
  QString characters;  // repeated to make the line
};

// Letters with two marks each (decomposed, as text pasted from the web often is); emoji with
// joiners, variation selectors, a skin tone and a flag; ideographs of the CJK extension B.
inline const std::vector<Kind>& kinds() {
  static const std::vector<Kind> all = [] {
    QString ideographs;
    for (char32_t c = 0x20000; c < 0x20000 + 64 * 97; c += 97) ideographs += QString::fromUcs4(&c, 1);
    return std::vector<Kind>{
        {"letters with marks", QStringLiteral("a\u0302\u0301e\u0301")},
        {"emoji with joiners", QStringLiteral("\U0001F469\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466\u2764\uFE0F"
                                              "\U0001F3F3\uFE0F\u200D\U0001F308\U0001F44D\U0001F3FD\U0001F1EB\U0001F1F7")},
        {"CJK extension B", ideographs},
    };
  }();
  return all;
}

// The kind's characters repeated until the line is longer than units.
inline QString line(const Kind& kind, qsizetype units) {
  QString text;
  text.reserve(units + kind.characters.size());
  while (text.size() <= units) text += kind.characters;
  return text;
}
}  // namespace LongLines
