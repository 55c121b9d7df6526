/*
 * Tests ScriptMatchState, which follows a speaker through a window of numbered script lines.
 * prepare() sets the window, the tuning, the lines already read and whether the position resets.
 * process() scores heard text against candidate token runs (FOLLOW, NEARBY±n, LINE-n) and moves
 * the position on a match. nextTokens() returns the tokens expected from the position or from an
 * offset around it. Positions are (line, token index) pairs, and the English tokenizer lowercases
 * words and drops punctuation.
 */
#include "services/speech_recognizer/script_match_state.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include "services/speech_recognizer/script_tokenizer.h"
#include "services/speech_recognizer/similarity_ratio.h"

namespace {
const QMap<int, QString> fox = {{0, "The quick brown fox"}, {1, "jumps over the lazy dog"}, {2, "and runs away."}};

class ScriptMatchStateTest : public ::testing::Test {
 protected:
  // Passes no lines already read and resets the position.
  ScriptMatchState& prepared(const QMap<int, QString>& window, RecognitionTuning t = {}) {
    state.prepare(window, t, QList<int>(), true);
    return state;
  }
  // Declared before the state so it is constructed first and is ready when the state is built from
  // it.
  ScriptTokenizer tokenizer{"en"};
  ScriptMatchState state{tokenizer};
};

// With no position, FOLLOW starts at the first token and reports the run's last token, (0, 2);
// back steps have nowhere to go and give the same run.
TEST_F(ScriptMatchStateTest, WithoutPositionStepsBackFindNothingAndExpectWhatFollowExpects) {
  prepared(fox);
  const NextTokens follow = state.nextTokens(3);
  EXPECT_EQ(follow.tokens, QStringList({"the", "quick", "brown"}));
  EXPECT_EQ(follow.position, (TokenPosition{0, 2}));
  for (int back : {-1, -2}) {
    const NextTokens nearby = state.nextTokens(3, back);
    EXPECT_EQ(nearby.tokens, follow.tokens) << back;
    EXPECT_EQ(nearby.position, follow.position) << back;
  }
  EXPECT_EQ(state.nextTokens(0).tokens.size(), 12);  // everything that remains
}

// A minimum of one token lets the single word "The" match at (0, 0); a back step from there runs
// out and reads what FOLLOW reads, "quick brown".
TEST_F(ScriptMatchStateTest, FromTheFirstTokenABackStepRunsOutAndExpectsTheSameAsFollow) {
  RecognitionTuning one;
  one.minimumTokenToMatch = 1;
  prepared(fox, one);
  ASSERT_EQ(state.process("The").outcome, ScriptMatchState::Outcome::matched);
  ASSERT_EQ(state.position(), (TokenPosition{0, 0}));
  EXPECT_EQ(state.nextTokens(2, -1).tokens, QStringList({"quick", "brown"}));
}

TEST_F(ScriptMatchStateTest, AForwardStepPastTheLineEndStartsAtTheSecondTokenOfTheNextLine) {
  prepared(fox);
  ASSERT_EQ(state.process("the quick brown fox").outcome, ScriptMatchState::Outcome::matched);
  ASSERT_EQ(state.position(), (TokenPosition{0, 3}));
  const NextTokens nearby = state.nextTokens(3, +1);
  EXPECT_EQ(nearby.tokens, QStringList({"over", "the", "lazy"}));
  EXPECT_EQ(nearby.position, (TokenPosition{1, 3}));
  // A line candidate reads its line from the first token on, also the position's own line.
  EXPECT_EQ(state.nextTokens(2, std::nullopt, 0).tokens, QStringList({"the", "quick"}));
  EXPECT_EQ(state.nextTokens(2, std::nullopt, 2).tokens, QStringList({"and", "runs"}));
  // A backward step from a line's start lands on the last token of the line before.
  EXPECT_EQ(state.nextTokens(1, -1).tokens, QStringList({"fox"}));
}

TEST_F(ScriptMatchStateTest, AMatchMovesThePositionMarksTheLinesReadAndLogsItsCandidate) {
  prepared(fox);
  const ScriptMatchState::Result r = state.process("over the lazy");
  ASSERT_EQ(r.outcome, ScriptMatchState::Outcome::matched);
  EXPECT_EQ(r.logLine, "[MATCH] TEXT: over the lazy, NEARBY+5: <100> - over the lazy - (1, 3)");
  EXPECT_EQ(state.position(), (TokenPosition{1, 3}));
  EXPECT_EQ(state.recognizedLines(), QList<int>({0, 1}));
  EXPECT_EQ(state.grammarWords(), QStringList({"the", "quick", "brown", "fox", "jumps", "over", "lazy", "dog", "and", "runs", "away"}))
      << "the grammar changes only at the next set-up";
  // Only after the next set-up does the grammar shrink to the words after (1, 3): "dog", "and",
  // "runs", "away".
  state.prepare(std::nullopt, {}, std::nullopt, std::nullopt);
  EXPECT_EQ(state.grammarWords(), QStringList({"dog", "and", "runs", "away"}));
}

// With one backward and one forward step on a single line, four candidates are scored and logged
// in order, and on a miss the position stays unset.
TEST_F(ScriptMatchStateTest, AMissLogsEveryCandidateInTheOrderTheyWereMade) {
  RecognitionTuning t;
  t.backwardCount = 1;
  t.forwardCount = 1;
  prepared({{5, "alpha beta gamma"}}, t);
  const QString heard = "delta epsilon zeta";
  const int whole = similarityRatio(heard, QStringLiteral("alpha beta gamma"));
  const int tail = similarityRatio(heard, QStringLiteral("beta gamma"));
  const ScriptMatchState::Result r = state.process(heard);
  ASSERT_EQ(r.outcome, ScriptMatchState::Outcome::notMatched);
  EXPECT_EQ(r.logLine, QStringLiteral("[NOTMATCH] TEXT: delta epsilon zeta, FOLLOW: <%1> - alpha beta gamma - (5, 2), "
                                      "NEARBY-1: <%1> - alpha beta gamma - (5, 2), NEARBY+1: <%2> - beta gamma - (5, 2), "
                                      "LINE-5: <%1> - alpha beta gamma - (5, 2)")
                           .arg(whole)
                           .arg(tail));
  EXPECT_EQ(state.position(), std::nullopt);
}

TEST_F(ScriptMatchStateTest, ShortRepeatedAndExhaustedTextsAreSkipped) {
  using O = ScriptMatchState::Outcome;
  prepared(fox);
  // Two words are below the default minimum, so the text is skipped as too short.
  EXPECT_EQ(state.process("quick brown").outcome, O::tooShort);
  EXPECT_EQ(state.process("zebra yak walrus").outcome, O::notMatched);
  const ScriptMatchState::Result again = state.process("zebra yak walrus");
  // Repeating the last unmatched text is skipped without scoring.
  EXPECT_EQ(again.outcome, O::same);
  EXPECT_EQ(again.logLine, "Skip Same Unmatched");

  EXPECT_EQ(state.process("the quick brown fox jumps over the lazy dog and runs away").outcome, O::matched);
  state.prepare(std::nullopt, {}, std::nullopt, std::nullopt);
  EXPECT_TRUE(state.grammarWords().isEmpty());
  // The set-up forgot the last text, so the same words are looked at again.
  const ScriptMatchState::Result done = state.process("the quick brown fox jumps over the lazy dog and runs away");
  // All twelve tokens are read, so nothing is left to match the repeated text against.
  EXPECT_EQ(done.outcome, O::nothingAhead);
  EXPECT_EQ(done.logLine, "No More Unrecognized Token");
}

TEST_F(ScriptMatchStateTest, TheGrammarHoldsDistinctWordsAheadAndNeverTheEmptyToken) {
  prepared({{0, "the cat and the dog"}, {1, "a ! b"}, {2, "..."}});
  // Words are kept once each, in the order first met; "!" and "..." tokenize to nothing.
  EXPECT_EQ(state.grammarWords(), QStringList({"the", "cat", "and", "dog", "a", "b"}));
  EXPECT_EQ(state.windowTokens(), (QMap<int, QString>{{0, "the cat and the dog"}, {1, "a  b"}, {2, ""}}));
}

TEST_F(ScriptMatchStateTest, AWindowWithAGapInItsKeysIsRefused) {
  // Window keys must be consecutive, and 0 then 2 is refused.
  EXPECT_THROW(prepared({{0, "one"}, {2, "three"}}), std::invalid_argument);
}

TEST_F(ScriptMatchStateTest, ANewWindowKeepsThePositionUnlessReset) {
  prepared(fox);
  ASSERT_EQ(state.process("the quick brown fox").outcome, ScriptMatchState::Outcome::matched);
  state.prepare(QMap<int, QString>{{1, "jumps over the lazy dog"}, {2, "and runs away"}, {3, "far away"}}, {}, QList<int>{},
                false);
  EXPECT_EQ(state.nextTokens(2).tokens, QStringList({"jumps", "over"}));
  // A reset clears the position and the lines read.
  state.prepare(std::nullopt, {}, std::nullopt, true);
  EXPECT_EQ(state.position(), std::nullopt);
  EXPECT_EQ(state.recognizedLines(), QList<int>());
}
}  // namespace
