#pragma once
// One recognition run's view of the script: the window of lines on screen as words, the position
// of the last word already matched, and the search that tells where a recognized phrase was read.
// Plain logic without engine or recorder, so it can be driven directly.
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>
#include "app_export.h"

class ScriptTokenizer;
struct VoiceScroll;

struct TokenPosition {
  int lineKey = 0;
  int tokenIndex = 0;
  bool operator==(const TokenPosition&) const = default;
};
using ScriptPosition = std::optional<TokenPosition>;  // none: before the first word of the window
APP_EXPORT QString positionText(const ScriptPosition& position);

struct RecognitionTuning {
  int accuracy = 80;           // percent a candidate must reach
  int minimumTokenToMatch = 3;
  int backwardCount = 2;
  int forwardCount = 6;
  bool nextLines = true;
  static RecognitionTuning fromVoiceScroll(const VoiceScroll& settings);
};

struct NextTokens {
  QStringList tokens;
  ScriptPosition position;  // of the last token taken
};

struct MatchCandidate {
  QString label;
  int ratio = 0;
  QStringList tokens;
  ScriptPosition position;
};

class APP_EXPORT ScriptMatchState {
 public:
  enum class Outcome { tooShort, same, nothingAhead, notMatched, matched };
  struct Result {
    Outcome outcome = Outcome::tooShort;
    QString logLine;  // without the service's tag; empty when nothing is logged
    std::optional<MatchCandidate> match;
  };

  explicit ScriptMatchState(const ScriptTokenizer& tokenizer);

  // A new set-up; each part only when given. Throws std::invalid_argument when the window's keys
  // are not consecutive. The grammar is recomputed and the last text forgotten.
  void prepare(const std::optional<QMap<int, QString>>& window, const RecognitionTuning& tuning,
               const std::optional<QList<int>>& recognizedLines, std::optional<bool> reset);

  // One recognized text: skipped, missed or matched. A match moves the position and adds the lines
  // up to it to the recognized lines.
  Result process(const QString& text);

  // count <= 0 takes every remaining token; an offset steps the cursor first; a line key of the
  // window starts at that line.
  NextTokens nextTokens(int count, std::optional<int> offset = std::nullopt,
                        std::optional<int> lineKey = std::nullopt) const;
  MatchCandidate candidate(const QString& label, const QStringList& recognized, std::optional<int> offset,
                           std::optional<int> lineKey) const;

  // The distinct words still ahead, in first-seen order; the empty token is never one of them.
  const QStringList& grammarWords() const { return _grammarWords; }
  const QList<int>& recognizedLines() const { return _recognizedLines; }
  const ScriptPosition& position() const { return _position; }
  // Every window line as its tokens joined with blanks, in window order.
  QMap<int, QString> windowTokens() const;
  bool isEmpty() const { return _lines.empty(); }

 private:
  int _tokenCount(int key) const;
  const QString& _token(int key, int index) const;
  int _lastKey() const { return _firstKey + int(_lines.size()) - 1; }

  const ScriptTokenizer& _tokenizer;
  std::vector<QStringList> _lines;  // the window's tokens, by key - _firstKey
  int _firstKey = 0;
  QList<int> _recognizedLines;
  ScriptPosition _position;
  QStringList _grammarWords;
  RecognitionTuning _tuning;
  QString _lastText;
};
