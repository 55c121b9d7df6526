/*
 * Keeps one recognition run's place in the script and decides where each heard phrase was read.
 * prepare tokenizes the window, checks its keys and recomputes the grammar words from the current
 * position. process tokenizes a text and compares it with the words right after the position, then
 * with shifted starts and the starts of later lines, and moves the position and recognized lines
 * on a match. nextTokens is the single walker that every comparison and the grammar use;
 * _tokenCount and _token make keys outside the window read as empty.
 */
#include "services/speech_recognizer/script_match_state.h"

#include <QSet>
#include <algorithm>
#include <stdexcept>
#include "globals/models/voice_scroll.h"
#include "services/speech_recognizer/script_tokenizer.h"
#include "services/speech_recognizer/similarity_ratio.h"

namespace {
const QString& emptyToken() {
  static const QString empty;
  return empty;
}
QString joined(const QStringList& tokens) { return tokens.join(QLatin1Char(' ')); }
QString describe(const MatchCandidate& c) {
  return QStringLiteral("%1: <%2> - %3 - %4").arg(c.label).arg(c.ratio).arg(joined(c.tokens), positionText(c.position));
}
// The first of the highest ratio at or above the threshold, in the order the candidates were made.
std::optional<MatchCandidate> best(const QList<MatchCandidate>& candidates, int threshold) {
  const MatchCandidate* chosen = nullptr;
  for (const MatchCandidate& c : candidates)
    if (c.ratio >= threshold && (!chosen || c.ratio > chosen->ratio)) chosen = &c;
  return chosen ? std::optional<MatchCandidate>(*chosen) : std::nullopt;
}
}  // namespace

QString positionText(const ScriptPosition& position) {
  if (!position) return QStringLiteral("null");
  return QStringLiteral("(%1, %2)").arg(position->lineKey).arg(position->tokenIndex);
}

// Aggregate order follows RecognitionTuning's fields: the recognize...Count settings become
// backwardCount and forwardCount, and recognizeNextLines becomes nextLines.
RecognitionTuning RecognitionTuning::fromVoiceScroll(const VoiceScroll& s) {
  return {s.accuracy, s.minimumTokenToMatch, s.recognizeBackwardCount, s.recognizeForwardCount, s.recognizeNextLines};
}

ScriptMatchState::ScriptMatchState(const ScriptTokenizer& tokenizer) : _tokenizer(tokenizer) {}

void ScriptMatchState::prepare(const std::optional<QMap<int, QString>>& window, const RecognitionTuning& tuning,
                               const std::optional<QList<int>>& recognizedLines, std::optional<bool> reset) {
  if (window) {
    std::vector<QStringList> lines;
    lines.reserve(window->size());
    // An empty window keeps no lines and key 0, so _lastKey is -1 and every key reads as outside
    // it.
    const int first = window->isEmpty() ? 0 : window->firstKey();
    int expected = first;
    for (auto it = window->cbegin(); it != window->cend(); ++it, ++expected) {
      // The walk steps from one key to the next by one.
      if (it.key() != expected) throw std::invalid_argument("The window's line keys are not consecutive");
      lines.push_back(_tokenizer.tokenize(it.value()));
    }
    // Lines are built aside and swapped in only after every key passed, so a throw leaves the
    // previous window in place; a new window keeps the old position unless reset is also given.
    _lines = std::move(lines);
    _firstKey = first;
  }
  if (recognizedLines) _recognizedLines = *recognizedLines;
  if (reset.value_or(false)) _position.reset();

  _grammarWords.clear();
  // Count 0 takes every token after the position to the window's end, so the grammar shrinks as
  // reading advances.
  const QStringList ahead = nextTokens(0).tokens;
  QSet<QString> seen;
  seen.reserve(ahead.size());
  for (const QString& token : ahead) {
    if (token.isEmpty() || seen.contains(token)) continue;
    seen.insert(token);
    _grammarWords << token;
  }
  _tuning = tuning;
  // Forgetting the last text lets the same phrase count again against the new set-up.
  _lastText.clear();
}

int ScriptMatchState::_tokenCount(int key) const {
  if (key < _firstKey || key > _lastKey()) return 0;
  return int(_lines[size_t(key - _firstKey)].size());
}

const QString& ScriptMatchState::_token(int key, int index) const {
  if (index < 0 || index >= _tokenCount(key)) return emptyToken();
  return _lines[size_t(key - _firstKey)][index];
}

NextTokens ScriptMatchState::nextTokens(int count, std::optional<int> offset, std::optional<int> lineKey) const {
  NextTokens result;
  if (_lines.empty()) return result;
  // With no position the cursor sits before the window's first token: index -1 makes the next
  // token taken index 0.
  const TokenPosition start = _position.value_or(TokenPosition{_firstKey, -1});
  TokenPosition cursor = start;
  // A line key inside the window overrides the position and starts before that line's first token;
  // a key outside it is ignored.
  if (lineKey && *lineKey >= _firstKey && *lineKey <= _lastKey()) cursor = {*lineKey, -1};

  if (offset) {
    const bool forward = *offset > 0;
    for (int step = 0; step < std::abs(*offset); ++step) {
      if (forward) {
        // The cursor marks the last consumed token. Example: position (5, 2) with offset -1 gives
        // cursor (5, 1), so the take starts at (5, 2) again; offset +1 gives (5, 3), so the take
        // starts at (5, 4) or at the next line.
        if (cursor.tokenIndex + 1 < _tokenCount(cursor.lineKey)) ++cursor.tokenIndex;
        else if (cursor.lineKey + 1 <= _lastKey()) cursor = {cursor.lineKey + 1, 0};
        else {
          // Running off the window's end or start drops the whole offset and falls back to the
          // unshifted start.
          cursor = start;
          break;
        }
      } else {
        if (cursor.tokenIndex - 1 >= 0) --cursor.tokenIndex;
        else if (cursor.lineKey - 1 >= _firstKey) cursor = {cursor.lineKey - 1, _tokenCount(cursor.lineKey - 1) - 1};
        else {
          cursor = start;
          break;
        }
      }
    }
  }

  while (count <= 0 || result.tokens.size() < count) {
    if (cursor.tokenIndex + 1 < _tokenCount(cursor.lineKey)) {
      ++cursor.tokenIndex;
    } else {
      // The max lets a cursor on a key before the window enter at its first line, and lines with
      // no tokens are passed over.
      int next = std::max(cursor.lineKey + 1, _firstKey);
      while (next <= _lastKey() && _tokenCount(next) == 0) ++next;
      if (next > _lastKey()) break;
      cursor = {next, 0};
    }
    result.tokens << _token(cursor.lineKey, cursor.tokenIndex);
    result.position = cursor;
  }
  return result;
}

MatchCandidate ScriptMatchState::candidate(const QString& label, const QStringList& recognized,
                                           std::optional<int> offset, std::optional<int> lineKey) const {
  NextTokens expected = nextTokens(int(recognized.size()), offset, lineKey);
  // No words ahead scores 0 with no position, which stays below any positive accuracy.
  if (expected.tokens.isEmpty()) return {label, 0, {}, std::nullopt};
  const int ratio = similarityRatio(joined(recognized), joined(expected.tokens));
  return {label, ratio, std::move(expected.tokens), expected.position};
}

ScriptMatchState::Result ScriptMatchState::process(const QString& text) {
  const QStringList tokens = _tokenizer.tokenize(text);
  if (tokens.size() < _tuning.minimumTokenToMatch) return {Outcome::tooShort, {}, std::nullopt};
  // Any text that passed the length check is remembered, matched or not, so an identical repeat
  // right after is skipped until prepare clears it.
  if (!_lastText.isEmpty() && _lastText == text) return {Outcome::same, QStringLiteral("Skip Same Unmatched"), std::nullopt};
  _lastText = text;

  const NextTokens expected = nextTokens(int(tokens.size()));
  if (expected.tokens.isEmpty()) return {Outcome::nothingAhead, QStringLiteral("No More Unrecognized Token"), std::nullopt};

  const MatchCandidate follow{QStringLiteral("FOLLOW"), similarityRatio(text, joined(expected.tokens)), expected.tokens,
                              expected.position};
  std::optional<MatchCandidate> match;
  QList<MatchCandidate> others;
  if (follow.ratio >= _tuning.accuracy) {
    match = follow;
  } else {
    // Offsets -1 to -backwardCount realign behind the position and +1 to +forwardCount skip words
    // ahead; with the defaults that is 2 + 6 = 8 candidates.
    for (int i = 1; i <= _tuning.backwardCount; ++i)
      others << candidate(QStringLiteral("NEARBY-%1").arg(i), tokens, -i, std::nullopt);
    for (int i = 1; i <= _tuning.forwardCount; ++i)
      others << candidate(QStringLiteral("NEARBY+%1").arg(i), tokens, i, std::nullopt);
    // Of equal scores the first wins, so a backward offset beats a forward one and a smaller
    // offset a larger one; line candidates are only tried when no nearby one passes.
    match = best(others, _tuning.accuracy);
    if (!match && _tuning.nextLines) {
      // Lines behind the window hold no words, so the search starts at its first line at the earliest.
      const int from = std::max(_position ? _position->lineKey : _firstKey, _firstKey);
      QList<MatchCandidate> lines;
      for (int key = from; key <= _lastKey(); ++key)
        lines << candidate(QStringLiteral("LINE-%1").arg(key), tokens, std::nullopt, key);
      match = best(lines, _tuning.accuracy);
      others += lines;
    }
  }

  if (!match) {
    QString line = QStringLiteral("[NOTMATCH] TEXT: ") + text + QStringLiteral(", ") + describe(follow);
    for (const MatchCandidate& c : std::as_const(others)) line += QStringLiteral(", ") + describe(c);
    return {Outcome::notMatched, line, std::nullopt};
  }

  _position = match->position;
  // Every line from the window's first up to the matched line counts as recognized, including
  // lines jumped over; existing entries keep their order and new keys are appended.
  const int upTo = std::min(_lastKey(), _position->lineKey);
  for (int key = _firstKey; key <= upTo; ++key)
    if (!_recognizedLines.contains(key)) _recognizedLines << key;
  return {Outcome::matched, QStringLiteral("[MATCH] TEXT: ") + text + QStringLiteral(", ") + describe(*match), match};
}

QMap<int, QString> ScriptMatchState::windowTokens() const {
  QMap<int, QString> out;
  for (size_t i = 0; i < _lines.size(); ++i) out.insert(_firstKey + int(i), joined(_lines[i]));
  return out;
}
