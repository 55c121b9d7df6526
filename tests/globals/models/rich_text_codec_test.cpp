#include <gtest/gtest.h>
#include <algorithm>
#include <vector>
#include <QFile>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include "globals/models/bookmark_embed.h"
#include "globals/models/rich_text_codec.h"
#include "globals/models/soft_line_ends.h"
#include "support/long_lines.h"
#include "support/test_support.h"

namespace {
Json parse(const std::string& text) { return parseJson(text); }
}  // namespace

namespace {
Json fixtureOps() {
  QFile f(TestSupport::fixture("documents/rich_ops.json"));
  EXPECT_TRUE(f.open(QIODevice::ReadOnly));
  return parse(f.readAll().toStdString());
}

std::string roundTrip(const std::string& opsText) {
  return dumpJsonStd(RichTextCodec::toOperations(*RichTextCodec::toDocument(parse(opsText))));
}
}  // namespace

TEST(RichTextCodec, FixtureSurvivesARoundTripByteForByte) {
  const Json ops = fixtureOps();
  const auto doc = RichTextCodec::toDocument(ops);
  EXPECT_EQ(dumpJsonStd(RichTextCodec::toOperations(*doc)), dumpJsonStd(ops));
  EXPECT_FALSE(doc->isUndoAvailable());
  EXPECT_FALSE(doc->isModified());
}

TEST(RichTextCodec, AttributesBecomeFormats) {
  const auto doc = RichTextCodec::toDocument(fixtureOps());
  auto formatAt = [&](const QString& text) {
    QTextCursor c(doc.get());
    c.setPosition(static_cast<int>(doc->toPlainText().indexOf(text)) + 1);
    return c.charFormat();
  };
  EXPECT_EQ(formatAt("bold").fontWeight(), QFont::Bold);
  const QTextCharFormat many = formatAt("many");
  EXPECT_TRUE(many.fontItalic());
  EXPECT_TRUE(many.fontUnderline());
  EXPECT_TRUE(many.fontStrikeOut());
  EXPECT_EQ(many.foreground().color(), QColor(0xf4, 0x43, 0x36));
  EXPECT_EQ(many.background().color(), QColor::fromRgba(0x80ffeb3b));
  EXPECT_EQ(many.intProperty(QTextFormat::FontSizeAdjustment), 1);
  EXPECT_EQ(many.fontFamilies().toStringList(), QStringList{"monospace"});
  EXPECT_EQ(formatAt("Sized").intProperty(QTextFormat::FontPixelSize), 15);
  EXPECT_EQ(formatAt("link").foreground().color(), QColor(Qt::white));
  EXPECT_EQ(doc->firstBlock().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
  EXPECT_EQ(doc->findBlock(static_cast<int>(doc->toPlainText().indexOf("Right"))).blockFormat().alignment() &
                Qt::AlignHorizontal_Mask,
            Qt::AlignRight);
}

TEST(RichTextCodec, PositionsCountAlikeOnBothSides) {
  const Json ops = fixtureOps();
  const auto doc = RichTextCodec::toDocument(ops);
  ASSERT_EQ(RichTextCodec::length(ops), doc->characterCount());
  int pos = 0;
  int bookmarks = 0;
  for (const Json& op : ops) {
    if (op["insert"].is_object()) {
      EXPECT_EQ(doc->characterAt(pos), QChar::ObjectReplacementCharacter) << pos;
      QTextCursor c(doc.get());
      c.setPosition(pos + 1);
      if (op["insert"].contains("bookmark")) {
        EXPECT_EQ(RichTextCodec::bookmarkDataOf(c.charFormat()), fromStd(op["insert"]["bookmark"].get<std::string>()));
        ++bookmarks;
      } else {
        EXPECT_EQ(RichTextCodec::embedOf(c.charFormat()), op["insert"]);
      }
      ++pos;
      continue;
    }
    for (const QChar ch : fromStd(op["insert"].get<std::string>())) {
      EXPECT_EQ(doc->characterAt(pos), ch == '\n' ? QChar(QChar::ParagraphSeparator) : ch) << pos;
      ++pos;
    }
  }
  EXPECT_EQ(bookmarks, 2);
}

TEST(RichTextCodec, EditsMadeThroughQtKeepUnknownAttributesAndTheirOrder) {
  const auto doc = RichTextCodec::toDocument(parse(
      R"([{"insert":"Hello "},{"insert":"world","attributes":{"link":"https://example.org","bold":true}},{"insert":"\n"}])"));
  QTextCursor c(doc.get());
  c.setPosition(6);
  c.setPosition(11, QTextCursor::KeepAnchor);
  QTextCharFormat red;
  red.setForeground(QColor(0xff, 0, 0));
  red.setFontWeight(QFont::Normal);
  c.mergeCharFormat(red);
  c.setPosition(0);
  c.setPosition(2, QTextCursor::KeepAnchor);
  QTextCharFormat italic;
  italic.setFontItalic(true);
  c.mergeCharFormat(italic);
  QTextBlockFormat centre;
  centre.setAlignment(Qt::AlignHCenter);
  c.mergeBlockFormat(centre);
  EXPECT_EQ(dumpJsonStd(RichTextCodec::toOperations(*doc)),
            R"([{"insert":"He","attributes":{"italic":true}},{"insert":"llo "},)"
            R"({"insert":"world","attributes":{"link":"https://example.org","color":"#ff0000"}},)"
            R"({"insert":"\n","attributes":{"align":"center"}}])");
}

TEST(RichTextCodec, NormalisesWhatTheListLeavesOpen) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {R"([{"insert":"a"},{"insert":"b\n"}])", R"([{"insert":"ab\n"}])"},  // equal neighbours merge
      {R"([{"insert":"no line end"}])", R"([{"insert":"no line end\n"}])"},
      {R"([{"insert":"x","attributes":null},{"insert":"\n","attributes":{}}])", R"([{"insert":"x\n"}])"},
      // Attributes on text that ends a line belong to both the text and its line, and stay so.
      {R"([{"insert":"left\n","attributes":{"align":"left"}}])", R"([{"insert":"left\n","attributes":{"align":"left"}}])"},
  };
  for (const Case& c : cases) EXPECT_EQ(roundTrip(c.in), c.out) << c.in;
  EXPECT_EQ(dumpJsonStd(RichTextCodec::toOperations(QTextDocument())), R"([{"insert":"\n"}])");
}

TEST(RichTextCodec, CarriageReturnsEndOneLineEachAndComeBackAsLineFeeds) {
  struct Case {
    const char* in;
    const char* out;
    int lines;
  };
  const Case cases[] = {
      {R"([{"insert":"a\r\nb\r\n"}])", R"([{"insert":"a\nb\n"}])", 2},
      {R"([{"insert":"a\rb\r"}])", R"([{"insert":"a\nb\n"}])", 2},
      {R"([{"insert":"a\r\n\r\nb\n"}])", R"([{"insert":"a\n\nb\n"}])", 3},
      // A CR LF pair split over two operations is one line end, and the line keeps its alignment.
      {R"([{"insert":"a\r"},{"insert":"\n","attributes":{"align":"center"}}])",
       R"([{"insert":"a"},{"insert":"\n","attributes":{"align":"center"}}])", 1},
      {R"([{"insert":"a\u2029b\n"}])", R"([{"insert":"a\nb\n"}])", 2},
      {R"([{"insert":"a\ufdd0b\n"}])", "[{\"insert\":\"a\xEF\xBF\xBD" "b\\n\"}]", 1},
  };
  for (const Case& c : cases) {
    const Json ops = parse(c.in);
    const auto doc = RichTextCodec::toDocument(ops);
    EXPECT_EQ(doc->blockCount(), c.lines) << c.in;
    EXPECT_EQ(RichTextCodec::length(ops), doc->characterCount()) << c.in;
    EXPECT_EQ(dumpJsonStd(RichTextCodec::toOperations(*doc)), c.out) << c.in;
    // A second save changes nothing more.
    EXPECT_EQ(roundTrip(c.out), c.out) << c.in;
  }
}

TEST(RichTextCodec, RefusesListsThatAreNotInsertOnly) {
  struct Case {
    const char* ops;
    const char* error;
  };
  const Case cases[] = {
      {R"({})", "The operation list must be an array"},
      {R"([])", "The operation list is empty"},
      {R"([{"insert":"a\n"},{"retain":1}])", "Operation 2 is not an insert"},
      {R"([{"delete":1}])", "Operation 1 is not an insert"},
      {R"([{"insert":"a","retain":1}])", "Operation 1 is not an insert"},
      {R"(["text"])", "Operation 1 is not an object"},
      {R"([{"insert":5}])", "Operation 1 inserts neither text nor an embed"},
      {R"([{"insert":{"a":1,"b":2}}])", "Operation 1 inserts neither text nor an embed"},
      {R"([{"insert":"a\n","attributes":[1]}])", "Operation 1 has attributes that are not an object"},
  };
  for (const Case& c : cases) {
    QTextDocument doc;
    doc.setPlainText("kept");
    try {
      RichTextCodec::fill(doc, parse(c.ops));
      ADD_FAILURE() << c.ops;
    } catch (const std::invalid_argument& e) {
      EXPECT_STREQ(e.what(), c.error);
    }
    EXPECT_EQ(doc.toPlainText(), "kept");
  }
}

TEST(RichTextCodec, ColourTextForm) {
  EXPECT_EQ(RichTextCodec::colorText(QColor(0xf4, 0x43, 0x36)), "#f44336");
  EXPECT_EQ(RichTextCodec::colorText(QColor::fromRgba(0x80f44336)), "#80f44336");
  EXPECT_EQ(RichTextCodec::colorText(QColor::fromRgba(0x05000000)), "#05000000");
  EXPECT_EQ(RichTextCodec::colorText(QColor(Qt::black)), "#000000");
  EXPECT_EQ(RichTextCodec::colorFromText("#FFFFFF"), QColor(Qt::white));
  EXPECT_EQ(RichTextCodec::colorFromText("#80f44336"), QColor::fromRgba(0x80f44336));
  for (const char* bad : {"", "ffffff", "#fff", "#12345g", "# 12345", "#+12345", "red"})
    EXPECT_FALSE(RichTextCodec::colorFromText(bad).has_value()) << bad;
}

TEST(RichTextCodec, BookmarkFormatInsertedByTheEditorIsWrittenAsAnEmbed) {
  QTextDocument doc;
  QTextCursor c(&doc);
  c.insertText(QString(QChar::ObjectReplacementCharacter),
               RichTextCodec::embedFormat(BookmarkEmbed::blockEmbed("Intro", std::nullopt)));
  EXPECT_EQ(dumpJsonStd(RichTextCodec::toOperations(doc)),
            R"([{"insert":{"bookmark":"{\"label\":\"Intro\",\"shortcutCommand\":null}"}},{"insert":"\n"}])");
}

// The document-free normalisation must give exactly what a trip through the text component gives,
// for any list the component takes: stored documents are written from it without that trip.
TEST(RichTextCodec, NormalisedListIsWhatTheDocumentGivesBack) {
  const std::vector<Json> pieces = {
      Json("a"), Json("bc\n"), Json("\n"), Json("\r\n"), Json("x\r"), Json("\n\n"), Json("\u2029"), Json(""),
      Json("\xef\xbf\xbc"), Json("tab\there"), Json("\xe2\x80\xa8soft"),
      Json{{"bookmark", R"({"label":"M","shortcutCommand":null})"}}, Json{{"image", "x.png"}}};
  const std::vector<Json> attributeSets = {
      Json(), Json::object(), Json{{"bold", true}}, Json{{"bold", false}}, Json{{"italic", true}, {"bold", true}},
      Json{{"align", "center"}}, Json{{"align", "left"}}, Json{{"align", "justify"}, {"color", "#FF0000"}},
      Json{{"color", "#12345678"}}, Json{{"color", "red"}}, Json{{"size", "huge"}}, Json{{"size", 14}},
      Json{{"size", "14.6"}}, Json{{"size", 5000}}, Json{{"font", "Lato"}}, Json{{"font", ""}},
      Json{{"link", "https://example.org"}}, Json{{"underline", true}, {"align", "right"}, {"x", Json::array({1})}}};
  quint32 seed = 7;
  auto next = [&seed](quint32 n) {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % n;
  };
  std::vector<Json> lists = {fixtureOps(), parse(R"([{"insert":""}])")};
  for (int round = 0; round < 1500; ++round) {
    Json ops = Json::array();
    const int n = 1 + int(next(8));
    for (int i = 0; i < n; ++i) {
      Json op = Json::object();
      op["insert"] = pieces[next(quint32(pieces.size()))];
      const Json& attributes = attributeSets[next(quint32(attributeSets.size()))];
      if (!attributes.is_null()) op["attributes"] = attributes;
      ops.push_back(std::move(op));
    }
    lists.push_back(std::move(ops));
  }
  for (const Json& ops : lists) {
    const std::string expected = dumpJsonStd(RichTextCodec::toOperations(*RichTextCodec::toDocument(ops)));
    ASSERT_EQ(dumpJsonStd(RichTextCodec::normalized(ops)), expected) << dumpJsonStd(ops);
  }
}

namespace {
std::string repeated(const std::string& part, size_t bytes) {
  std::string text;
  while (text.size() < bytes) text += part;
  return text;
}

// The line as its pieces show it: each piece's text, then what its layout shows after it (the
// character its soft line end stands for), or the blank a soft line end stands for.
QString shownLine(QTextBlock& block) {
  QString shown;
  for (;; block = block.next()) {
    shown += block.text();
    if (!SoftLineEnds::continuesLine(block.next())) break;
    const QChar ch = SoftLineEnds::standsFor(block.next());
    EXPECT_EQ(block.layout()->preeditAreaText(), ch == QLatin1Char(' ') ? QString() : QString(ch));
    EXPECT_EQ(block.layout()->preeditAreaPosition(), ch == QLatin1Char(' ') ? -1 : block.length() - 1);
    shown += ch;
  }
  block = block.next();
  return shown;
}

std::string linePast(const QString& characters, qsizetype units) {
  QString line;
  while (line.size() <= units) line += characters;
  return line.toStdString();
}
}  // namespace

// A long line is held as pieces, each ending in a line end that stands for one of its 16-bit units:
// a blank where the line has blanks near enough, else the last unit of a character, which the
// piece's layout then shows at its end after the rest of the character. Every position stays where
// the list has it, the list reads back exactly, the pieces show the line, and each piece begins
// where a character does (a character of thousands of marks aside, which is cut between code points).
TEST(RichTextCodec, ALongLineIsHeldInPiecesThatReadBackAsTheLine) {
  const qsizetype longLine = SoftLineEnds::longLineLength;
  const std::string blanks = repeated("caf\xc3\xa9 ", 5 * size_t(longLine));
  struct Case {
    std::string name;
    std::string line;
    bool characters;  // each piece begins where a character does
    int pieces = 3;   // at least
  };
  std::vector<Case> cases = {
      {"words", blanks, true},
      {"one word", std::string(2 * size_t(longLine) + 7, 'x'), true},
      {"Chinese, no blanks", repeated("\xe6\xbc\xa2\xe5\xad\x97\xe3\x80\x82", 6 * size_t(longLine)), true},
      {"a blank, then none for long", "two words" + std::string(3 * size_t(longLine), 'y') + " end", true},
      {"letters with a mark each", repeated("e\xcc\x81", 3 * size_t(longLine)), true},
      {"characters beyond the first plane", repeated("\xf0\x9f\x98\x80", 5 * size_t(longLine)), true},
      {"one character of many marks", "e" + linePast(QStringLiteral("\u0301"), 2 * longLine), false},
  };
  for (const LongLines::Kind& kind : LongLines::kinds()) {
    cases.push_back({kind.name, LongLines::line(kind, 3 * longLine).toStdString(), true});
    // Just longer than a line is held whole: one piece cut off, the rest held as one.
    cases.push_back(
        {std::string(kind.name) + ", just past the cutting length", LongLines::line(kind, longLine).toStdString(), true, 1});
  }
  for (const auto& c : cases) {
    const Json ops = Json::array({Json{{"insert", "Short\n" + c.line + "\n"}},
                                  Json{{"insert", "End\n"}, {"attributes", Json{{"align", "center"}}}}});
    auto doc = RichTextCodec::toDocument(ops);
    EXPECT_EQ(doc->characterCount(), RichTextCodec::length(ops)) << c.name;
    EXPECT_EQ(dumpJsonStd(RichTextCodec::toOperations(*doc)), dumpJsonStd(RichTextCodec::normalized(ops))) << c.name;
    const QString line = QString::fromStdString(c.line);
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, line);
    int pieces = 0, longest = 0;
    const int lineStart = doc->begin().next().position();
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
      longest = std::max(longest, block.length());
      if (!SoftLineEnds::continuesLine(block.next())) continue;
      ++pieces;
      // A piece cut at a character, with the unit shown after it, is short enough for its layout
      // to take a key at once, and for the layout to shape it as one run.
      if (SoftLineEnds::standsFor(block.next()) != QLatin1Char(' ')) {
        EXPECT_LE(block.length(), SoftLineEnds::characterPieceLength) << c.name << " at " << block.position();
      }
      graphemes.setPosition(block.next().position() - lineStart);
      if (c.characters) {
        EXPECT_TRUE(graphemes.isAtBoundary()) << c.name << " at " << block.next().position();
      }
      // The piece's end lies inside a character where the line has no boundary there; the
      // character then begins in the piece.
      const int end = block.position() + block.length() - 1;
      graphemes.setPosition(end - lineStart);
      const bool inside = !graphemes.isAtBoundary();
      EXPECT_EQ(SoftLineEnds::insideCharacter(*doc, end), inside) << c.name << " at " << end;
      EXPECT_FALSE(SoftLineEnds::insideCharacter(*doc, end - 1)) << c.name << " at " << end - 1;
      if (inside) {
        EXPECT_EQ(SoftLineEnds::characterStart(*doc, end),
                  std::max(block.position(), lineStart + int(graphemes.toPreviousBoundary())))
            << c.name << " at " << end;
      }
    }
    EXPECT_GE(pieces, c.pieces) << c.name;
    EXPECT_LE(longest, SoftLineEnds::longLineLength + 1) << c.name;
    QTextBlock block = doc->begin().next();
    EXPECT_EQ(shownLine(block), line) << c.name;
    EXPECT_EQ(block.text(), QStringLiteral("End")) << c.name;
  }
}

// A piece's end that stands for a character, deleted, takes the character with it; the line end
// typed in its place is a line end.
TEST(RichTextCodec, APiecesEndThatStandsForACharacterIsThatCharacter) {
  const std::string line(3 * size_t(SoftLineEnds::longLineLength), 'x');
  auto doc = RichTextCodec::toDocument(Json::array({Json{{"insert", line + "\n"}}}));
  QTextBlock first = doc->begin();
  ASSERT_TRUE(SoftLineEnds::continuesLine(first.next()));
  EXPECT_EQ(SoftLineEnds::endOf(first), QLatin1Char('x'));
  QTextCursor cursor(doc.get());
  cursor.setPosition(first.length() - 1);
  cursor.deleteChar();
  cursor.insertBlock(QTextBlockFormat(), SoftLineEnds::withoutMark(cursor.charFormat()));
  const std::string text = RichTextCodec::toOperations(*doc)[0]["insert"].get<std::string>();
  EXPECT_EQ(text.size(), line.size() + 1);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2);
  EXPECT_EQ(std::count(text.begin(), text.end(), 'x'), qsizetype(line.size()) - 1);
  // Joined, the pieces give the line back, and show nothing of their own any more.
  auto whole = RichTextCodec::toDocument(Json::array({Json{{"insert", line + "\n"}}}));
  SoftLineEnds::join(*whole);
  EXPECT_EQ(whole->blockCount(), 1);
  EXPECT_EQ(whole->begin().text().toStdString(), line);
  EXPECT_TRUE(whole->begin().layout()->preeditAreaText().isEmpty());
}

// The line with blanks, edited at a piece's end.
TEST(RichTextCodec, APiecesEndThatStandsForABlankIsThatBlank) {
  std::string line;
  for (int i = 0; line.size() < size_t(5 * SoftLineEnds::longLineLength); ++i) line += "caf\xc3\xa9 ";
  const std::string unbroken(size_t(2 * SoftLineEnds::longLineLength), 'x');
  const Json ops = Json::array({Json{{"insert", "Short\n" + line + "\n"}}, Json{{"insert", unbroken + "\n"}},
                                Json{{"insert", "End\n"}, {"attributes", Json{{"align", "center"}}}}});
  auto doc = RichTextCodec::toDocument(ops);

  // Deleting a piece's end deletes the blank it stands for; a line end typed there is a line end.
  QTextBlock second = doc->begin().next();
  QTextCursor cursor(doc.get());
  cursor.setPosition(second.position() + second.length() - 1);
  cursor.deleteChar();
  cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
  const Json edited = RichTextCodec::toOperations(*doc);
  const std::string text = edited[0]["insert"].get<std::string>();
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 4) << "the typed line end and the three of the list";
  EXPECT_EQ(text.size(), 6 + line.size() + 1 + unbroken.size() + 1);
}
