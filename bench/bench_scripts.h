#pragma once
// The scripts the prompter benchmarks lay out: a long news script of 20,000 words, and the hostile
// line of 1 MB without a single break opportunity.
#include <QString>
#include <memory>
#include <string>
#include "globals/models/bookmark_embed.h"
#include "globals/models/properties.h"
#include "globals/models/universal_document.h"

namespace bench {
constexpr int wordCount = 20000;
constexpr int unbrokenLineLength = 1000000;

// A fixed pseudo-random script: lines of 1 to 7 words (about 5,000 lines), now and then a longer
// paragraph that wraps, a bold word, and a bookmark line every 250 lines.
inline Json generatedOperations() {
  static const char* words[] = {"the", "evening", "news", "river", "weather", "tonight", "council", "road",
                                "warning", "school", "market", "rain", "minister", "bridge", "station", "morning",
                                "report", "people", "flood", "city", "season", "water", "result", "winter"};
  quint32 seed = 12345;
  auto next = [&seed](quint32 n) {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % n;
  };
  Json ops = Json::array();
  int written = 0;
  int line = 0;
  while (written < wordCount) {
    if (line % 250 == 125)
      ops.push_back(Json{{"insert", BookmarkEmbed::blockEmbed(QStringLiteral("Mark %1").arg(line), std::nullopt)}});
    else {
      const int n = line % 97 == 0 ? 40 : 1 + int(next(7));
      std::string text;
      for (int i = 0; i < n && written < wordCount; ++i, ++written) text += std::string(i ? " " : "") + words[next(24)];
      if (line % 9 == 0) {
        ops.push_back(Json{{"insert", "Now "}, {"attributes", Json{{"bold", true}}}});
      }
      ops.push_back(Json{{"insert", text}});
    }
    ops.push_back(Json{{"insert", "\n"}});
    ++line;
  }
  return ops;
}

inline std::unique_ptr<UniversalDocument> generatedDocument() {
  auto doc = UniversalDocument::empty(Properties::defaults());
  doc->addScript(dumpJson(generatedOperations()));
  return doc;
}

// One line of 1,000,000 letters and no blank, between two ordinary lines.
inline Json unbrokenLineOperations() {
  Json ops = Json::array();
  ops.push_back(Json{{"insert", "Before the long line\n"}});
  std::string line;
  line.reserve(unbrokenLineLength + 1);
  for (int i = 0; i < unbrokenLineLength; ++i) line += char('a' + i % 26);
  ops.push_back(Json{{"insert", line + "\n"}});
  ops.push_back(Json{{"insert", "After it\n"}});
  return ops;
}

inline std::unique_ptr<UniversalDocument> unbrokenLineDocument() {
  auto doc = UniversalDocument::empty(Properties::defaults());
  doc->addScript(dumpJson(unbrokenLineOperations()));
  return doc;
}
}  // namespace bench
