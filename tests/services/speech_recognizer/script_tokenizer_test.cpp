/*
 * Checks the tokenizer against a table of cases. Each case gives a language, a text and the exact
 * word list expected, so lowercasing, punctuation removal, spelled-out numbers and the empty-token
 * edge cases are all pinned down in one place.
 */
#include "services/speech_recognizer/script_tokenizer.h"

#include <gtest/gtest.h>

namespace {
struct TokenCase {
  const char* name;
  const char* language;
  QString text;
  QStringList tokens;
};

class ScriptTokenizerCases : public ::testing::TestWithParam<TokenCase> {};

TEST_P(ScriptTokenizerCases, GivesTheWordsTheEngineWouldHear) {
  const TokenCase& c = GetParam();
  EXPECT_EQ(ScriptTokenizer(c.language).tokenize(c.text), c.tokens) << c.name;
}

// Case names become the test names, so each must be unique. "Well-known 50%!" shows that a hyphen
// splits words and that % becomes the language's words. "a ! b" keeps an empty slot where the
// symbol stood.
INSTANTIATE_TEST_SUITE_P(
    Table, ScriptTokenizerCases,
    ::testing::Values(
        TokenCase{"FrenchNumberAndPercent", "fr", "Well-known 50%!", {"well", "known", "cinquante", "pour", "cent"}},
        TokenCase{"LoneSymbolLeavesAnEmptyToken", "en", "a ! b", {"a", "", "b"}},
        TokenCase{"EmptyTextIsOneEmptyToken", "en", "", {""}},
        TokenCase{"OnlySymbols", "en", " ?! ", {""}},
        TokenCase{"TwentyDigitsStayDigits", "en", "12345678901234567890", {"12345678901234567890"}},
        TokenCase{"EnglishCompoundNumber", "en", "Chapter 21:", {"chapter", "twenty", "one"}},
        TokenCase{"SpanishPercent", "es", "10%", {"diez", "por", "ciento"}},
        TokenCase{"LineBreaksAndRunsOfSpace", "en", "One\r\ntwo \t three", {"one", "two", "three"}},
        TokenCase{"LettersAndMarksStayPunctuationGoes", "fr", "Ça, c'est l\u2019été_2 !",
                  {"ça", "cest", "lété_", "deux"}},
        TokenCase{"RootLocaleLowerCase", "en", "ISTANBUL İzmir", {"istanbul", "i\u0307zmir"}}),
    [](const auto& info) { return std::string(info.param.name); });
}  // namespace
