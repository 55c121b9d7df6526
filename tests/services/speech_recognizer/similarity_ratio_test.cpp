/*
 * Checks similarityRatio on pairs whose expected score is the indel similarity as a whole percent.
 * Both argument orders are asked, so the result must be symmetric.
 */
#include "services/speech_recognizer/similarity_ratio.h"

#include <QString>
#include <gtest/gtest.h>

namespace {
struct RatioCase {
  QString a, b;
  int ratio;
};

class SimilarityRatioCases : public ::testing::TestWithParam<RatioCase> {};

TEST_P(SimilarityRatioCases, IsTheIndelRatioRoundedHalfAwayFromZero) {
  const RatioCase& c = GetParam();
  EXPECT_EQ(similarityRatio(c.a, c.b), c.ratio) << c.a.toStdString() << " / " << c.b.toStdString();
  EXPECT_EQ(similarityRatio(c.b, c.a), c.ratio);
}

const QString longA = QString(70, 'a') + "xyz";
const QString longB = QString(70, 'a') + "xzy";
INSTANTIATE_TEST_SUITE_P(Table, SimilarityRatioCases,
                         ::testing::Values(RatioCase{"abc", "abc", 100}, RatioCase{"abc", "abd", 67},
                                           RatioCase{"abcdefgh", "abcdefgX", 88}, RatioCase{"abc", "xyz", 0},
                                           RatioCase{"", "abc", 0}, RatioCase{"hello world", "hello", 63},
                                           RatioCase{"été", "ete", 33},
                                           // past one machine word the table method counts the same
                                           RatioCase{longA, longB, 99}, RatioCase{longA, "aaa", 8}));
}  // namespace
