/*
 * Tests how a document and its scripts are written to text and read back. Documents are built with
 * UniversalDocument::empty and addScript, or read with fromText. Their toText output is checked
 * byte for byte, for key order and for inherited properties. A table of spoiled inputs checks the
 * error message fromText throws for each. Further tests cover clamping of the active index,
 * generated script names and linking of property levels. A final test replays seeded random edits
 * on a UniversalScript and checks that every save equals a full RichTextCodec conversion of its
 * content.
 */
#include <gtest/gtest.h>
#include <QFile>
#include <QTemporaryDir>
#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include "globals/models/bookmark_embed.h"
#include "globals/models/properties.h"
#include "globals/models/rich_text_codec.h"
#include "globals/models/soft_line_ends.h"
#include "globals/models/universal_document.h"
#include "globals/models/universal_script.h"
#include "support/long_lines.h"
#include "support/test_support.h"

namespace {
Json parse(const std::string& text) { return parseJson(text); }
}  // namespace

namespace {
// An operation list with a non-ASCII letter, a bold run, a bookmark embed whose value is itself
// JSON text, and a last line with block attributes, so one script carries each kind of content.
const char* formatted =
    R"([{"insert":"Caf\u00e9 "},{"insert":"bold","attributes":{"bold":true}},{"insert":"\n"},)"
    R"({"insert":{"bookmark":"{\"label\":\"Intro\",\"shortcutCommand\":null}"}},{"insert":"\n"},)"
    R"({"insert":"End"},{"insert":"\n","attributes":{"align":"justify","indent":1}}])";

// A file that fails to open records a failed expectation but does not stop the test; whatever
// readAll then gives is returned.
QByteArray readFile(const QString& path) {
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
  return f.readAll();
}

// Only std::invalid_argument is caught; any other exception leaves the test. The text returned on
// success contains none of the expected messages, so a case that reads cleanly fails its check.
std::string errorOf(const std::string& text) {
  try {
    UniversalDocument::fromText(QByteArray::fromStdString(text));
  } catch (const std::invalid_argument& e) {
    return e.what();
  }
  return "(read without error)";
}

// A minimal valid script and document, for the bad-input table to spoil one piece at a time.
const std::string level = R"({"levelName":"Document","parent":null})";
// The default document is one line, "x\n", the smallest operation list that ends in a line end.
std::string script(const std::string& document = R"([{"insert":"x\n"}])") {
  return R"({"name":"S","properties":{"levelName":"Script","parent":null},"document":)" + document + "}";
}
// The index is pasted in as raw JSON, so callers can pass text such as "\"1\"", "1.0" or "null" to
// test its type checks.
std::string doc(const std::string& scripts, const std::string& index = "0") {
  return R"({"properties":)" + level + R"(,"scripts":[)" + scripts + R"(],"activeScriptIndex":)" + index + "}";
}
}  // namespace

// The Document level sets a font size and the second script sets a speed index, so the written
// file must carry both levels and their parent chain.
TEST(UniversalDocument, WrittenFileReadsBackByteForByte) {
  auto settings = Properties::defaults();
  auto document = UniversalDocument::empty(settings);
  document->properties->setPrompterFontSize(72.0);
  document->addScript(QString::fromUtf8(formatted));
  document->addScript(std::nullopt, QString::fromUtf8("Café"))->properties->setPrompterInitialSpeedIndex(3);
  document->activeScriptIndex = 1;

  const QByteArray text = document->toText();
  QTemporaryDir dir;
  const QString path = dir.filePath("news.kvnd");
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  }
  const QByteArray onDisk = readFile(path);
  EXPECT_FALSE(onDisk.startsWith("\xEF\xBB\xBF"));
  EXPECT_FALSE(onDisk.endsWith('\n'));
  // The bytes on disk equal a re-dump of their own parse, so the writer adds no spaces or line
  // breaks beyond that compact form.
  EXPECT_EQ(onDisk.toStdString(), dumpJsonStd(parse(onDisk.toStdString())));  // compact
  EXPECT_TRUE(onDisk.startsWith(R"({"properties":{"levelName":"Document","parent":{"levelName":"Settings","parent":null,"editorFontName":"Roboto",)"));
  EXPECT_TRUE(onDisk.contains(R"(,"scripts":[{"name":"MyScript1","properties":{"levelName":"Script","parent":{"levelName":"Document","parent":{"levelName":"Settings","parent":null,)"));
  EXPECT_TRUE(onDisk.contains(R"("document":[{"insert":"Café "},{"insert":"bold","attributes":{"bold":true}},)"));
  EXPECT_TRUE(onDisk.contains(R"({"name":"Café","properties":{"levelName":"Script")"));
  // A script added with only a name holds a single empty line.
  EXPECT_TRUE(onDisk.contains(R"("document":[{"insert":"\n"}]}],"activeScriptIndex":1})"));

  const auto back = UniversalDocument::fromText(onDisk);
  EXPECT_EQ(back->toText(), text);
  ASSERT_EQ(back->scripts.size(), 2u);
  EXPECT_EQ(back->scripts[1]->properties->prompterInitialSpeedIndex().value, 3);
  EXPECT_EQ(back->scripts[0]->properties->prompterFontSize().value, 72.0);
  // Script 0 sets no font size, so it gets 72 from the Document level.
  EXPECT_EQ(back->scripts[0]->properties->prompterFontSize().inheritedFrom, QString("Document"));
  // Ids are not saved: each read gives every script a fresh id.
  EXPECT_NE(back->scripts[0]->id, document->scripts[0]->id);
}

TEST(UniversalDocument, HandWrittenFileOpensAndIsWrittenInTheFixedOrder) {
  const auto document = UniversalDocument::fromText(readFile(TestSupport::fixture("documents/hand_written.kvnd")));
  ASSERT_EQ(document->scripts.size(), 2u);
  EXPECT_EQ(document->activeScriptIndex, 1);
  const auto& headlines = *document->scripts[1];
  EXPECT_EQ(headlines.name, "Headlines");
  // The bookmark embed shows in plain text as one object replacement character ahead of the lines.
  EXPECT_EQ(headlines.document()->toPlainText(), QString(QChar::ObjectReplacementCharacter) + "\nThe big news.\nCentred line");
  EXPECT_EQ(headlines.properties->prompterFontSize().value, 96.0);
  EXPECT_EQ(document->scripts[0]->properties->editorFontName().value, "Lora");
  EXPECT_EQ(document->scripts[0]->properties->prompterFontSize().inheritedFrom, QString("Document"));
  EXPECT_EQ(document->properties->prompterIndicatorOpacity().value, 4);

  const Json ops = RichTextCodec::toOperations(*headlines.document());
  // The title puts the shortcut in brackets before the label.
  EXPECT_EQ(BookmarkEmbed::formatTitle(fromStd(ops[0]["insert"]["bookmark"].get<std::string>())), "(Control-1) Top story");

  // The keys are read back in the order they were written, and that order is fixed whatever order
  // the hand-written file used.
  const Json written = parse(document->toText().toStdString());
  std::vector<std::string> keys;
  for (const auto& [k, v] : written.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"properties", "scripts", "activeScriptIndex"}));
  keys.clear();
  for (const auto& [k, v] : written["scripts"][0].items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"name", "properties", "document"}));
  // A second write of a read-back file gives the same bytes.
  EXPECT_EQ(UniversalDocument::fromText(document->toText())->toText(), document->toText());
}

// Each case spoils one piece of an otherwise valid file. The check needs only the expected text as
// a substring of the message.
TEST(UniversalDocument, BadInputGivesAClearError) {
  std::string deepParents = level;
  // Twenty wrappers around level give 21 nested properties objects, which the reader rejects as
  // too deep.
  for (int i = 0; i < 20; ++i) deepParents = R"({"levelName":"L","parent":)" + deepParents + "}";
  // 100 nested arrays, past the limit of 64 levels.
  const std::string deepValue = std::string(100, '[') + std::string(100, ']');
  std::string manyMembers = "{";
  // i runs from 0 to 10000 inclusive, giving 10001 members, one more than the limit.
  for (int i = 0; i <= 10'000; ++i) manyMembers += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":0";
  manyMembers += "}";
  struct Case {
    std::string text;
    std::string error;
  };
  // Scripts and operations are numbered from 1 in the messages, so the second script is "script
  // 2".
  const Case cases[] = {
      {R"({"properties":)", "Invalid document: [json.exception.parse_error.101]"},
      {"{\"properties\":{\"levelName\":\"Doc\xff\"}}", "ill-formed UTF-8"},
      {"[]", "Invalid document: not a JSON object"},
      {R"({"properties":1,"scripts":[]})", R"(Invalid document: "properties" must be an object)"},
      {R"({"properties":)" + level + "}", R"(Invalid document: "scripts" must be an array)"},
      {R"({"properties":)" + level + R"(,"scripts":{}})", R"(Invalid document: "scripts" must be an array)"},
      {doc(script(), "\"1\""), R"(Invalid document: "activeScriptIndex" must be an integer or null)"},
      {doc(script(), "1.0"), R"(Invalid document: "activeScriptIndex" must be an integer or null)"},
      {doc("7"), "Invalid document: script 1: a script must be an object"},
      {doc(script() + R"(,{"name":3,"properties":{},"document":[]})"), R"(Invalid document: script 2: "name" must be a text)"},
      {doc(R"({"name":"S","properties":[],"document":[]})"), R"(Invalid document: script 1: "properties" must be an object)"},
      {doc(R"({"name":"S","properties":{"levelName":"Script"}})"), R"(Invalid document: script 1: "document" must be an array)"},
      {doc(script("[]")), "Invalid document: script 1: The operation list is empty"},
      {doc(script(R"([{"insert":"a\n"},{"retain":1}])")), "Invalid document: script 1: Operation 2 is not an insert"},
      {doc(script(R"([{"delete":2}])")), "Invalid document: script 1: Operation 1 is not an insert"},
      {doc(script(R"([{"insert":"a\n","attributes":"bold"}])")), "Invalid document: script 1: Operation 1 has attributes that are not an object"},
      {R"({"properties":{"levelName":"Document","parent":null,"editorFontSize":"big"},"scripts":[]})",
       "Invalid document: Invalid value for property: editorFontSize"},
      {R"({"properties":)" + deepParents + R"(,"scripts":[]})", "Invalid document: Properties nested too deeply"},
      {doc(script(R"([{"insert":"a\n","attributes":{"x":)" + deepValue + "}}]")), "Invalid document: nested more than 64 levels deep"},
      {doc(script(R"([{"insert":"a\n","attributes":)" + manyMembers + "}]")), "Invalid document: an object with more than 10000 members"},
  };
  // errorOf runs a second time so that a failure also shows the message actually given.
  for (const Case& c : cases) EXPECT_NE(errorOf(c.text).find(c.error), std::string::npos) << c.text << "\n" << errorOf(c.text);
}

// An index past the end clamps to the last script and a negative one to 0. With no scripts, or
// with null, there is no active script.
TEST(UniversalDocument, ActiveScriptIndexIsClampedToTheScripts) {
  struct Case {
    std::string scripts, index;
    std::optional<int> expected;
  };
  const std::string two = script() + "," + script();
  // 18446744073709551615 is 2^64−1, far outside int, and still clamps to the last of the two
  // scripts, 1.
  const Case cases[] = {
      {two, "1", 1}, {two, "5", 1}, {two, "-3", 0}, {two, "18446744073709551615", 1},
      {two, "null", std::nullopt}, {"", "2", std::nullopt}, {"", "null", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(UniversalDocument::fromText(QByteArray::fromStdString(doc(c.scripts, c.index)))->activeScriptIndex, c.expected)
        << c.index;
  // A file without the key is read as having no active script and is written with an explicit
  // null.
  const std::string noKey = R"({"properties":)" + level + R"(,"scripts":[]})";
  EXPECT_TRUE(UniversalDocument::fromText(QByteArray::fromStdString(noKey))->toText().endsWith(
      R"(,"scripts":[],"activeScriptIndex":null})"));
}

// The expected generated names follow from the exact order of adds and removes below, so changing
// any call changes the names that later checks expect.
TEST(UniversalDocument, ScriptsAndTheirNames) {
  auto settings = Properties::defaults();
  auto document = UniversalDocument::empty(settings);
  EXPECT_EQ(document->properties->levelName, "Document");
  EXPECT_EQ(document->properties->parent, settings);
  EXPECT_EQ(document->generateScriptName(), "MyScript1");
  document->addScript(std::nullopt, QString("Intro"));
  // An empty name is replaced by a generated one, here MyScript1.
  const auto first = document->addScript(std::nullopt, QString(""));
  EXPECT_EQ(first->name, "MyScript1");
  EXPECT_EQ(first->properties->parent, document->properties);
  EXPECT_EQ(first->properties->levelName, "Script");
  EXPECT_EQ(dumpJsonStd(first->toJson()["document"]), R"([{"insert":"\n"}])");
  EXPECT_EQ(document->generateScriptName(), "MyScript2");
  document->addScript(std::nullopt, QString("MyScriptX"));
  EXPECT_EQ(document->generateScriptName(), "MyScript3");
  document->removeScript(2);
  document->addScript();  // MyScript2
  document->removeScript(1);
  EXPECT_EQ(document->generateScriptName(), "MyScript2");
  EXPECT_FALSE(document->activeScriptIndex.has_value());
  // A bad index throws std::out_of_range. An operation list that is not all inserts throws
  // std::invalid_argument and adds nothing, so two scripts remain.
  EXPECT_THROW(document->removeScript(9), std::out_of_range);
  EXPECT_THROW(document->addScript(QString("[{\"retain\":1}]")), std::invalid_argument);
  EXPECT_EQ(document->scripts.size(), 2u);

  const auto a = UniversalDocument::fromText(document->toText());
  const auto b = UniversalDocument::fromText(document->toText());
  // Two reads of the same text give different ids but the same written JSON.
  EXPECT_NE(a->scripts[0]->id, b->scripts[0]->id);
  EXPECT_EQ(a->scripts[0]->id.size(), 36);
  EXPECT_EQ(dumpJsonStd(a->scripts[0]->toJson()), dumpJsonStd(b->scripts[0]->toJson()));
  // Closing the document closes its scripts.
  document->close();
  EXPECT_TRUE(document->scripts[0]->isClosed());
}

// A script read from a file inherits from its own copy of the Document level until linkLevels
// points it at the document's properties.
TEST(UniversalDocumentLevels, ALinkedFileHandsADocumentEditToItsScripts) {
  auto made = UniversalDocument::empty(Properties::defaults());
  made->addScript(std::nullopt, QStringLiteral("One"));
  auto read = UniversalDocument::fromText(made->toText());
  read->properties->setEditorFontSize(48.0);
  // As read, the script inherits from its own copy of the document's level.
  EXPECT_EQ(read->scripts[0]->properties->editorFontSize().value, 16.0);
  // Passing nullptr leaves the document's parent as it was read, still the Settings level.
  read->linkLevels(nullptr);
  EXPECT_EQ(read->scripts[0]->properties->editorFontSize().value, 48.0);
  EXPECT_EQ(read->scripts[0]->properties->editorFontSize().inheritedFrom, QStringLiteral("Document"));
  EXPECT_EQ(read->properties->parent->levelName, QStringLiteral("Settings"));
}

// A save after an edit rewrites only the lines around it from the text component; whatever the
// edits, what it writes is what a full conversion of the content gives.
TEST(UniversalScript, WritesAfterEditsWhatTheContentHolds) {
  // A line longer than the text component is given whole, held as pieces that end in soft line ends.
  std::string longLine;
  // Words grow until the line is at least three times longLineLength. Every seventh word, where i
  // % 7 is 0, is "words ", which varies word length.
  for (int i = 0; longLine.size() < size_t(3 * SoftLineEnds::longLineLength); ++i) longLine += i % 7 ? "word " : "words ";
  // And a line of emoji, cut between the halves of pairs of surrogates.
  const std::string emoji = LongLines::line(LongLines::kinds()[1], 3 * SoftLineEnds::longLineLength).toStdString();
  // The three starting contents are the rich fixture, a long line split across a bold run and an
  // italic run, and a long line of emoji.
  const Json starts[] = {
      parseJson(readFile(TestSupport::fixture(QStringLiteral("documents/rich_ops.json"))).toStdString()),
      Json::array({Json{{"insert", "Before\n" + longLine}}, Json{{"insert", "bold"}, {"attributes", Json{{"bold", true}}}},
                   Json{{"insert", " " + longLine + "\n"}, {"attributes", Json{{"italic", true}}}}}),
      Json::array({Json{{"insert", "Before\n" + emoji + "\nAfter\n"}}})};
  // A 32-bit linear congruential generator with a fixed seed makes every run repeat the same
  // edits. The low 8 bits are dropped because the low bits of such a generator repeat in short
  // cycles.
  quint32 seed = 99;
  auto next = [&seed](quint32 n) {
    seed = seed * 1664525u + 1013904223u;
    return int((seed >> 8) % n);
  };
  // The pieces include line ends, a character outside the basic plane that takes a surrogate pair,
  // and an empty string.
  const QString pieces[] = {QStringLiteral("x"), QStringLiteral("two words"), QStringLiteral("\n"), QStringLiteral("a\nb\n"),
                            u"caf\u00E9 \U0001F3AC"_qs, QString()};
  for (int run = 0; run < 48; ++run) {
    // Runs with run % 6 equal to 5 use the long-line start and those equal to 4 the emoji start.
    // That gives 8 runs each, and the other 32 use the fixture.
    const Json& start = starts[run % 6 == 5 ? 1 : run % 6 == 4 ? 2 : 0];
    UniversalScript script(QStringLiteral("S"), Properties::defaults(), nullptr, dumpJson(start));
    QTextDocument* doc = script.document();
    // Laid out, as in the editor: Qt says where an edit was only to a document with a layout.
    if (run % 4) {
      doc->documentLayout();
      doc->setTextWidth(400);
    }
    for (int step = 0; step < 25; ++step) {
      // One or two edits before each save, so that edited ranges are joined too.
      for (int edit = 0, edits = 1 + next(2); edit < edits; ++edit) {
        QTextCursor cursor(doc);
        // characterCount counts the final paragraph separator, so length is the last valid cursor
        // position. The position drawn lies in 0..length.
        const int length = doc->characterCount() - 1;
        cursor.setPosition(next(quint32(length + 1)));
        // Seven outcomes: 0 and 1 insert text, 2 deletes, 3 sets bold, 4 sets alignment, 5 inserts
        // a bookmark, and 6 undoes or redoes.
        switch (next(7)) {
          case 0:
          case 1:
            cursor.insertText(pieces[next(std::size(pieces))]);
            break;
          case 2:
            // The anchor is clamped to length so the selection never runs past the end.
            cursor.setPosition(std::min(length, cursor.position() + next(12)), QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
            break;
          case 3: {
            cursor.setPosition(std::min(length, cursor.position() + next(8)), QTextCursor::KeepAnchor);
            QTextCharFormat bold;
            bold.setFontWeight(next(2) ? QFont::Bold : QFont::Normal);
            cursor.mergeCharFormat(bold);
            break;
          }
          case 4: {
            QTextBlockFormat line;
            line.setAlignment(next(2) ? Qt::AlignHCenter : Qt::AlignLeft);
            cursor.mergeBlockFormat(line);
            break;
          }
          case 5:
            cursor.insertText(QString(QChar::ObjectReplacementCharacter),
                              RichTextCodec::embedFormat(Json{{"bookmark", R"({"label":"M","shortcutCommand":null})"}}));
            break;
          default:
            if (next(2)) doc->undo();
            else doc->redo();
        }
      }
      // Each save is compared with a full conversion, and ASSERT stops the run at the first
      // mismatch so later steps do not pile up failures.
      const Json expected = RichTextCodec::toOperations(*doc);
      ASSERT_EQ(dumpJsonStd(script.toJson()["document"]), dumpJsonStd(expected)) << "run " << run << " step " << step;
      // After the first step, the long-line and emoji starts must hold more than 8 blocks,
      // although they begin with only two or three lines.
      if (step == 0 && &start != &starts[0]) {
        EXPECT_GT(doc->blockCount(), 8) << "the long lines are held in pieces";
      }
    }
  }
  // Content given as a document has no operations to build on: it is written whole.
  UniversalScript given(QStringLiteral("G"), Properties::defaults(), RichTextCodec::toDocument(starts[0]));
  QTextCursor(given.document()).insertText(QStringLiteral("new "));
  EXPECT_EQ(given.toJson()["document"], RichTextCodec::toOperations(*given.document()));
  EXPECT_EQ(given.toJson()["document"][0]["insert"], "new Title");
}
