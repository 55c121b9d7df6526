#include <gtest/gtest.h>
#include <QTextCursor>
#include <QTextDocument>
#include "globals/models/bookmark_embed.h"
#include "globals/models/rich_text_codec.h"
#include "modules/editor/models/find_replace.h"
#include "support/test_support.h"

namespace {
std::unique_ptr<QTextDocument> textDocument(const QString& text) {
  return RichTextCodec::toDocument(Json::array({Json{{"insert", toStd(text + QLatin1Char('\n'))}}}));
}
QString textOf(const QTextDocument& document) { return document.toPlainText(); }

struct SearchCase {
  const char* name;
  QString text;
  QString find;
  QList<int> offsets;
};

class SearchTest : public ::testing::TestWithParam<SearchCase> {};
}  // namespace

TEST_P(SearchTest, FindsEveryMatchAtItsOffset) {
  const SearchCase& c = GetParam();
  auto document = textDocument(c.text);
  EXPECT_EQ(FindReplace::search(*document, c.find), c.offsets) << c.name;
  for (int offset : c.offsets) EXPECT_TRUE(FindReplace::matchesAt(*document, offset, c.find)) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SearchTest,
    ::testing::Values(
        SearchCase{"case is ignored", QStringLiteral("The theme"), QStringLiteral("the"), {0, 4}},
        SearchCase{"overlapping matches", QStringLiteral("aaa"), QStringLiteral("aa"), {0, 1}},
        SearchCase{"a leading blank is searched as typed", QStringLiteral("ab a"), QStringLiteral(" a"), {2}},
        SearchCase{"offsets run on over lines", QStringLiteral("one\ntwo one"), QStringLiteral("one"), {0, 8}},
        // Lower-casing the capital dotted I gives two units: offsets after it would drift by one.
        SearchCase{"letters that change length when lower-cased", QStringLiteral("\u0130stanbul the"), QStringLiteral("THE"), {9}},
        SearchCase{"nothing found", QStringLiteral("evening"), QStringLiteral("morning"), {}}),
    [](const auto& info) {
      std::string name = info.param.name;
      for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

TEST(FindReplaceTest, AnEmbedCountsOnePosition) {
  Json ops = Json::array();
  ops.push_back(Json{{"insert", "Intro\n"}});
  ops.push_back(Json{{"insert", BookmarkEmbed::blockEmbed(QStringLiteral("Mark"), std::nullopt)}});
  ops.push_back(Json{{"insert", "\nthe end\n"}});
  auto document = RichTextCodec::toDocument(ops);
  EXPECT_EQ(FindReplace::search(*document, QStringLiteral("the")), QList<int>{8});
}

TEST(FindReplaceTest, AnEditMakesAResultStale) {
  auto document = textDocument(QStringLiteral("The theme"));
  const QList<int> found = FindReplace::search(*document, QStringLiteral("theme"));
  ASSERT_EQ(found, QList<int>{4});
  QTextCursor(document.get()).insertText(QStringLiteral("So "));
  EXPECT_FALSE(FindReplace::matchesAt(*document, found[0], QStringLiteral("theme")));
  EXPECT_TRUE(FindReplace::matchesAt(*document, found[0] + 3, QStringLiteral("theme")));
}

TEST(FindReplaceTest, ReplacingWithTextThatHoldsTheSearchEndsAfterOnePass) {
  auto document = textDocument(QStringLiteral("A banana\nand a cat"));
  ASSERT_TRUE(FindReplace::replacementRepeatsMatch(QStringLiteral("a"), QStringLiteral("bAa")));
  EXPECT_EQ(FindReplace::replaceAllOnce(*document, QStringLiteral("a"), QStringLiteral("aa")), 7);
  EXPECT_EQ(textOf(*document), QStringLiteral("aa baanaanaa\naand aa caat"));
  // One undo step takes all of it back.
  document->undo();
  EXPECT_EQ(textOf(*document), QStringLiteral("A banana\nand a cat"));
  EXPECT_FALSE(document->isUndoAvailable());
}

TEST(FindReplaceTest, RepeatedPassesReplaceWhatReplacementsJoinAndStillEnd) {
  auto joined = textDocument(QStringLiteral("aabb"));
  FindReplace::replaceAllRepeated(*joined, QStringLiteral("ab"), QString());
  EXPECT_EQ(textOf(*joined), QString());
  // Each replacement makes a new match further on: the rounds stop all the same.
  auto growing = textDocument(QStringLiteral("aab"));
  EXPECT_EQ(FindReplace::replaceAllRepeated(*growing, QStringLiteral("ab"), QStringLiteral("bbaa"), 5), 5);
  growing->undo();
  EXPECT_EQ(textOf(*growing), QStringLiteral("aab"));
}

TEST(FindReplaceTest, AReplacementKeepsTheTextFormatAndNeverBecomesAnEmbed) {
  Json ops = Json::array();
  ops.push_back(Json{{"insert", "bold"}, {"attributes", Json{{"bold", true}}}});
  ops.push_back(Json{{"insert", BookmarkEmbed::blockEmbed(QStringLiteral("Mark"), std::nullopt)}});
  ops.push_back(Json{{"insert", "\n"}});
  auto document = RichTextCodec::toDocument(ops);
  FindReplace::replaceAt(*document, 0, 4, QStringLiteral("strong"));
  FindReplace::replaceAt(*document, 6, 1, QStringLiteral("x"));
  const Json written = RichTextCodec::toOperations(*document);
  EXPECT_EQ(written, Json::parse(R"([{"insert":"strong","attributes":{"bold":true}},{"insert":"x\n"}])"));
}
