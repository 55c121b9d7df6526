/*
 * Tests FindReplace on QTextDocuments built from rich-text operations by RichTextCodec. search
 * must return every match, ignoring case and including overlapping ones, as document positions in
 * ascending order. Each of those positions must also pass matchesAt, which re-checks one position
 * against the document as it stands now. replaceAll must work on the matches of the text as it
 * stood, skip a match that overlaps one already taken, and apply the whole run as one undo step.
 * replaceAt must keep the formatting of the text it replaces, and must not carry an embed into its
 * replacement.
 */
#include <gtest/gtest.h>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include "globals/models/bookmark_embed.h"
#include "globals/models/rich_text_codec.h"
#include "modules/editor/models/find_replace.h"
#include "support/test_support.h"

namespace {
// Builds a one-line document. The added line end closes the operations' last line, and toPlainText
// leaves it out, so "aabb" becomes the operation "aabb\n" and reads back as "aabb".
std::unique_ptr<QTextDocument> textDocument(const QString& text) {
  return RichTextCodec::toDocument(Json::array({Json{{"insert", toStd(text + QLatin1Char('\n'))}}}));
}
QString textOf(const QTextDocument& document) { return document.toPlainText(); }

// One search row: the document text, the string typed into the find field, and the positions the
// matches are expected to start at.
struct SearchCase {
  const char* name;
  QString text;
  QString find;
  // Ascending document positions, one for each match, counted as QTextDocument counts them; the
  // list is empty when nothing matches.
  QList<int> offsets;
};

class SearchTest : public ::testing::TestWithParam<SearchCase> {};

// A row's name as the test's name.
template <typename Case>
std::string caseName(const ::testing::TestParamInfo<Case>& info) {
  // gtest accepts only letters, digits and '_' in a test name, so every other character becomes
  // '_'; "case is ignored" becomes "case_is_ignored". The cast to unsigned char keeps std::isalnum
  // from getting a negative value for a byte above 127.
  std::string name = info.param.name;
  for (char& ch : name)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return name;
}
}  // namespace

TEST_P(SearchTest, FindsEveryMatchAtItsOffset) {
  const SearchCase& c = GetParam();
  auto document = textDocument(c.text);
  // The whole list is compared, order included. Every offset is then checked again with matchesAt,
  // so search and the later check must agree on the same positions.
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
        // A pasted <br> (or Shift+Return) breaks the line in the prompter and the exports alike.
        SearchCase{"a line break inside a line", QStringLiteral("News\u2028at six"), QStringLiteral("news\nat"), {0}},
        SearchCase{"a search over two lines", QStringLiteral("News\nat six"), QStringLiteral("news\nat"), {0}},
        SearchCase{"a search over three lines, overlapping", QStringLiteral("a\na\na\nb"), QStringLiteral("A\nA\n"), {0, 2}},
        SearchCase{"a search over lines that are not there", QStringLiteral("one\ntwo"), QStringLiteral("two\n\n"), {}},
        SearchCase{"nothing found", QStringLiteral("evening"), QStringLiteral("morning"), {}}),
    caseName<SearchCase>);

// Positions: "Intro" takes 0 to 4 and its line end 5, the embed 6, the embed's line end 7, so
// "the" starts at 8.
TEST(FindReplaceTest, AnEmbedCountsOnePosition) {
  Json ops = Json::array();
  ops.push_back(Json{{"insert", "Intro\n"}});
  ops.push_back(Json{{"insert", BookmarkEmbed::blockEmbed(QStringLiteral("Mark"), std::nullopt)}});
  ops.push_back(Json{{"insert", "\nthe end\n"}});
  auto document = RichTextCodec::toDocument(ops);
  EXPECT_EQ(FindReplace::search(*document, QStringLiteral("the")), QList<int>{8});
}

// Inserting "So " at the start moves every later character on by three. The stored offset 4 no
// longer matches, and the match is now at 7; matchesAt has to be asked again before a stored
// result is used.
TEST(FindReplaceTest, AnEditMakesAResultStale) {
  auto document = textDocument(QStringLiteral("The theme"));
  const QList<int> found = FindReplace::search(*document, QStringLiteral("theme"));
  ASSERT_EQ(found, QList<int>{4});
  QTextCursor(document.get()).insertText(QStringLiteral("So "));
  EXPECT_FALSE(FindReplace::matchesAt(*document, found[0], QStringLiteral("theme")));
  EXPECT_TRUE(FindReplace::matchesAt(*document, found[0] + 3, QStringLiteral("theme")));
}

// count is the number of replacements replaceAll reports; result is the plain text after the
// replacement.
struct ReplaceAllCase {
  const char* name;
  QString text;
  QString find;
  QString replacement;
  QString result;
  int count;
};

class ReplaceAllTest : public ::testing::TestWithParam<ReplaceAllCase> {};

// Every match of the text as it stood, once each, left to right: what a replacement makes with
// the text around it is never replaced in turn.
TEST_P(ReplaceAllTest, ReplacesTheMatchesOfTheTextAsItStoodInOneUndoStep) {
  // The first undo must bring back the original text, and then no undo must be left. Together
  // these show that building the document left no undo history and that the whole replacement was
  // one step.
  const ReplaceAllCase& c = GetParam();
  auto document = textDocument(c.text);
  EXPECT_EQ(FindReplace::replaceAll(*document, c.find, c.replacement), c.count) << c.name;
  EXPECT_EQ(textOf(*document), c.result) << c.name;
  document->undo();
  EXPECT_EQ(textOf(*document), c.text) << c.name;
  EXPECT_FALSE(document->isUndoAvailable()) << c.name;
}

// Traces: in "aabb", "ab" is found only at 1, so "bbaa" gives "a"+"bbaa"+"b" = "abbaab". Deleting
// that match gives "ab", a new match that is left alone. "A banana\nand a cat" has 7 a's, the
// capital included. In "aaa", the match at 0 takes the match at 1 with it, which leaves "ba".
INSTANTIATE_TEST_SUITE_P(
    Cases, ReplaceAllTest,
    ::testing::Values(
        // Searching again after each replacement would grow this one without end.
        ReplaceAllCase{"a growing replacement", QStringLiteral("aabb"), QStringLiteral("ab"), QStringLiteral("bbaa"),
                       QStringLiteral("abbaab"), 1},
        ReplaceAllCase{"a deletion that joins a new match", QStringLiteral("aabb"), QStringLiteral("ab"), QString(),
                       QStringLiteral("ab"), 1},
        ReplaceAllCase{"a replacement holding the search", QStringLiteral("A banana\nand a cat"), QStringLiteral("a"),
                       QStringLiteral("aa"), QStringLiteral("aa baanaanaa\naand aa caat"), 7},
        ReplaceAllCase{"overlapping matches, the first one wins", QStringLiteral("aaa"), QStringLiteral("aa"),
                       QStringLiteral("b"), QStringLiteral("ba"), 1}),
    caseName<ReplaceAllCase>);

// A table pasted before the text was cut into lines existed in scripts: its edges must read as
// line ends to the search and to the check of a result alike.
TEST(FindReplaceTest, ATablesEdgesReadAsLineEndsToSearchAndCheckAlike) {
  // The document is "before", then a table of two rows and one column holding "one" and "two",
  // then "after".
  auto document = textDocument(QStringLiteral("before"));
  QTextCursor cursor(document.get());
  cursor.movePosition(QTextCursor::End);
  QTextTable* table = cursor.insertTable(2, 1);
  table->cellAt(0, 0).firstCursorPosition().insertText(QStringLiteral("one"));
  table->cellAt(1, 0).firstCursorPosition().insertText(QStringLiteral("two"));
  cursor.movePosition(QTextCursor::End);
  cursor.insertText(QStringLiteral("after"));
  // Each string ends in a line end; "e\n" can match at the end of "before" or of "one". Each
  // string must be found at least once, and every offset found must pass matchesAt.
  for (const QString& text : {QStringLiteral("before\n"), QStringLiteral("one\n"), QStringLiteral("two\n"),
                              QStringLiteral("e\n"), QStringLiteral("after\n")}) {
    const QList<int> found = FindReplace::search(*document, text);
    EXPECT_FALSE(found.isEmpty()) << text.toStdString();
    for (int offset : found) EXPECT_TRUE(FindReplace::matchesAt(*document, offset, text)) << text.toStdString() << offset;
  }
}

// The first operation is bold "bold", then a block embed, then its line end.
TEST(FindReplaceTest, AReplacementKeepsTheTextFormatAndNeverBecomesAnEmbed) {
  Json ops = Json::array();
  ops.push_back(Json{{"insert", "bold"}, {"attributes", Json{{"bold", true}}}});
  ops.push_back(Json{{"insert", BookmarkEmbed::blockEmbed(QStringLiteral("Mark"), std::nullopt)}});
  ops.push_back(Json{{"insert", "\n"}});
  auto document = RichTextCodec::toDocument(ops);
  // Replacing "bold" (0 to 3) with "strong" makes the text two characters longer, so the embed
  // moves from 4 to 6.
  FindReplace::replaceAt(*document, 0, 4, QStringLiteral("strong"));
  // The embed at 6 gives way to a plain "x". The written operations show that "strong" keeps the
  // bold attribute and that no embed or attribute stays with "x".
  FindReplace::replaceAt(*document, 6, 1, QStringLiteral("x"));
  const Json written = RichTextCodec::toOperations(*document);
  EXPECT_EQ(written, Json::parse(R"([{"insert":"strong","attributes":{"bold":true}},{"insert":"x\n"}])"));
}
