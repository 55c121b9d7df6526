// The document's text as written and read in pieces: the same bytes as the whole document dumped as
// one JSON value, and the same document (or the same error) as the full parser reads, for written
// texts and for texts that only look like them.
#include <gtest/gtest.h>
#include <QTextCursor>
#include <QTextDocument>
#include <functional>
#include "globals/models/properties.h"
#include "globals/models/universal_document.h"
#include "globals/models/universal_script.h"

namespace {
// Script content as a list of insert operations: an escaped non-ASCII letter, an inline attribute,
// an embed whose value is JSON text held inside a string, and attributes on line-ending inserts.
// This gives written texts nested objects and escapes within escapes. The bounds test hangs its
// deep nesting on the {"insert":"End"} found here.
const char* formatted =
    R"([{"insert":"Caf\u00e9 "},{"insert":"bold","attributes":{"bold":true}},{"insert":"\n"},)"
    R"({"insert":{"bookmark":"{\"label\":\"Intro\",\"shortcutCommand\":null}"}},{"insert":"\n"},)"
    R"({"insert":"red","attributes":{"color":"#e53935"}},{"insert":"\n","attributes":{"align":"center"}},)"
    R"({"insert":"End"},{"insert":"\n","attributes":{"align":"justify","indent":1}}])";

using Maker = std::function<std::unique_ptr<UniversalDocument>()>;

// One document to write and read back: a label for failure messages, a maker that builds the
// document anew on each call, and whether reading its text as copies must give back the very same
// bytes.
struct Made {
  const char* what;
  Maker make;
  bool readsBackAsWritten = true;  // false where a level without parent takes the defaults it lacks
};

// Gives the settings level, the document level and the first script's level values of their own,
// among them a negative opacity, a fractional margin and a font name with quotes and non-ASCII
// letters. As a result every level written holds more than defaults, and the text needs escapes.
std::unique_ptr<UniversalDocument> withOwnValuesAtEveryLevel() {
  auto settings = Properties::defaults();
  settings->setEditorFontName(QStringLiteral("Lora"));
  settings->setPrompterHorizontalMargin(HorizontalMargin{5.5, 94.5});
  auto document = UniversalDocument::empty(settings);
  document->properties->setPrompterFontSize(72.0);
  document->properties->setPrompterCueMarkerColor(ArgbColor{0x80FF0000});
  document->properties->setPrompterProgressIndicatorType(ProgressIndicatorTypes::remainingTime);
  document->properties->setPrompterIndicatorOpacity(-2);
  // The formatted content goes into the first script. The second script is added with no content
  // and named "Plain", and later cases find it by that exact name text.
  const auto first = document->addScript(QString::fromUtf8(formatted), QStringLiteral("Opening"));
  first->properties->setPrompterInitialSpeedIndex(3);
  first->properties->setPrompterShowCueMarker(true);
  first->properties->setEditorFontName(QString::fromUtf8("Zürich Sans \"Bold\""));
  first->properties->setPrompterFontHeight(1.25);
  document->addScript(std::nullopt, QStringLiteral("Plain"));
  // The shape and error cases search the written text for "activeScriptIndex":1}, so the index
  // must stay 1 and be written as the last key of the top object.
  document->activeScriptIndex = 1;
  return document;
}

// Scripts over levels other than the document's own: a copy that differs by one value, a copy that
// does not differ, a level without parent, and a level over the settings.
std::unique_ptr<UniversalDocument> withUnlinkedCopies() {
  auto document = UniversalDocument::empty(Properties::defaults());
  // Raising the document's editor font size makes its level differ from the defaults. The
  // "Differs" copy, taken after this, carries the 20 that the linking test reads back.
  document->properties->setEditorFontSize(20.0);
  document->addScript(std::nullopt, QStringLiteral("Linked"));
  const auto differs = document->addScript(std::nullopt, QStringLiteral("Differs"));
  // A clone changed in one value after cloning no longer dumps equal to the document's level, so
  // reading with ScriptParents::document keeps it as a copy.
  differs->properties->parent = document->properties->clone();
  differs->properties->parent->setPrompterFontSize(99.0);
  // A clone left unchanged dumps equal to the document's level, and the linking test expects it to
  // be joined to that level on reading.
  document->addScript(std::nullopt, QStringLiteral("Same copy"))->properties->parent = document->properties->clone();
  const auto root = document->addScript(std::nullopt, QStringLiteral("Root"));
  // A replacement level named "Script" with no parent; after reading, this script's level is still
  // without a parent.
  root->properties = std::make_shared<Properties>(QStringLiteral("Script"));
  root->properties->setPrompterFontSize(30.0);
  // Shares the document's settings level object. When read back, it gets a settings level of its
  // own, not the object the read document hangs under.
  document->addScript(std::nullopt, QStringLiteral("Over the settings"))->properties->parent = document->properties->parent;
  document->addScript(std::nullopt, QStringLiteral("Linked again"));
  document->activeScriptIndex = 0;
  return document;
}

std::unique_ptr<UniversalDocument> withNamesAndTexts() {
  auto document = UniversalDocument::empty(Properties::defaults());
  // Names that JSON must escape: non-ASCII, a line break with a quote and a backslash, a character
  // outside the basic plane, DEL with a tab, and a control byte.
  for (const char* name : {"Café ☕", "Line\nbreak \"quoted\" \\ slash", "😀", "\x7f tab\t", "\x01"})
    document->addScript(std::nullopt, QString::fromUtf8(name));
  document->addScript(QString::fromUtf8(formatted), QStringLiteral("Formatted"));
  const std::string longLine(3000, 'w');
  document->addScript(QString::fromStdString(R"([{"insert":")" + longLine + R"(\n"}])"), QStringLiteral("Long line"));
  // An edited script writes what its content holds now.
  const auto edited = document->addScript(QString::fromUtf8(formatted), QStringLiteral("Edited"));
  // The cursor changes the script's text document after it was made from the given content, so
  // what is written must come from the document as it stands now.
  QTextCursor cursor(edited->document());
  cursor.movePosition(QTextCursor::End);
  cursor.insertText(QStringLiteral(" and more"));
  // Scripts 0 to 4 are the names, 5 is the formatted one and 6 is the long line, so index 7 makes
  // the edited script active.
  document->activeScriptIndex = 7;
  return document;
}

const Made documents[] = {
    {"no scripts", [] { return UniversalDocument::empty(Properties::defaults()); }},
    {"a document level without parent",
     [] {
       auto document = UniversalDocument::empty(nullptr);
       document->addScript(std::nullopt, QStringLiteral("One"));
       return document;
     },
     false},
    {"own values at every level", withOwnValuesAtEveryLevel},
    {"unlinked copies", withUnlinkedCopies, false},
    {"names and texts", withNamesAndTexts},
};

// The document the full parser reads, or its error.
struct Reading {
  std::unique_ptr<UniversalDocument> document;
  std::string error;
};

// The reference reading parses the whole text as one JSON value and then builds a document from
// it. Only std::invalid_argument is caught and its message kept; any other exception escapes and
// fails the test.
Reading readFully(const std::string& text) {
  Reading r;
  try {
    r.document = UniversalDocument::fromJson(UniversalDocument::parseText(text));
  } catch (const std::invalid_argument& e) {
    r.error = e.what();
  }
  return r;
}

// The reading under test works straight from the bytes, with a choice of how each script's parent
// level is linked.
Reading read(const std::string& text, UniversalDocument::ScriptParents parents) {
  Reading r;
  try {
    r.document = UniversalDocument::fromText(QByteArray::fromStdString(text), parents);
  } catch (const std::invalid_argument& e) {
    r.error = e.what();
  }
  return r;
}

// Both ways of reading give the same document, or the same error.
void expectSameReading(const std::string& text, const std::string& what) {
  const Reading full = readFully(text);
  for (const auto parents : {UniversalDocument::ScriptParents::copies, UniversalDocument::ScriptParents::document}) {
    const Reading fast = read(text, parents);
    // Messages are compared as strings, so errors must match word for word; two successful
    // readings match because both are empty.
    EXPECT_EQ(fast.error, full.error) << what;
    if (fast.document && full.document) {
      EXPECT_EQ(fast.document->toText(), full.document->toText()) << what;
    }
  }
}

// Replaces the first occurrence, or the last one when last is set. A pattern that is not found is
// reported as a failure, so a case cannot pass quietly on the unchanged text.
std::string replaced(std::string text, const std::string& from, const std::string& to, bool last = false) {
  const size_t at = last ? text.rfind(from) : text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

std::string replacedEverywhere(std::string text, const std::string& from, const std::string& to) {
  // Each search resumes after the inserted text. A replacement that contains the pattern, as the
  // deep-nesting one does, is therefore not found again and replaced without end.
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) text.replace(at, from.size(), to);
  return text;
}

// The same value with the keys of every object in reverse order.
Json reversedKeys(const Json& value) {
  if (value.is_array()) {
    Json out = Json::array();
    for (const Json& item : value) out.push_back(reversedKeys(item));
    return out;
  }
  if (!value.is_object()) return value;
  Json out = Json::object();
  std::vector<std::pair<std::string, const Json*>> members;
  for (auto it = value.begin(); it != value.end(); ++it) members.emplace_back(it.key(), &it.value());
  for (auto it = members.rbegin(); it != members.rend(); ++it) out[it->first] = reversedKeys(*it->second);
  return out;
}

// depth arrays, each the only element of the one around it: nested(3) is "[[[]]]".
std::string nested(int depth) { return std::string(size_t(depth), '[') + std::string(size_t(depth), ']'); }
}  // namespace

TEST(UniversalDocumentText, WritesTheBytesOfTheWholeDocumentDumped) {
  for (const Made& made : documents) {
    const auto document = made.make();
    EXPECT_EQ(document->toText().toStdString(), dumpJsonStd(document->toJson())) << made.what;
  }
}

TEST(UniversalDocumentText, ReadsWhatItWroteAsTheFullParserDoes) {
  for (const Made& made : documents) {
    const auto document = made.make();
    const std::string text = document->toText().toStdString();
    expectSameReading(text, made.what);
    // Read in pieces: each script that was over the document's level, or an equal copy, is over
    // the document's level again.
    const auto linked = read(text, UniversalDocument::ScriptParents::document).document;
    const std::string level = dumpJsonStd(document->properties->toJson());
    for (size_t i = 0; i < document->scripts.size(); ++i) {
      const auto& written = document->scripts[i]->properties;
      // A script must come back linked exactly when, as written, it had a parent that dumped equal
      // to the document level. A script with no level, or a level with no parent, must come back
      // unlinked.
      EXPECT_EQ(linked->scripts[i]->properties->parent == linked->properties,
                written && written->parent && dumpJsonStd(written->parent->toJson()) == level)
          << made.what << " " << i;
    }
    if (made.readsBackAsWritten) {
      EXPECT_EQ(read(text, UniversalDocument::ScriptParents::copies).document->toText().toStdString(), text) << made.what;
    }
  }
}

TEST(UniversalDocumentText, ScriptsOverAMatchingCopyMayInheritFromTheDocumentLevel) {
  const std::string text = withUnlinkedCopies()->toText().toStdString();
  const auto linked = read(text, UniversalDocument::ScriptParents::document).document;
  ASSERT_TRUE(linked);
  const auto& scripts = linked->scripts;
  ASSERT_EQ(scripts.size(), 6u);
  EXPECT_EQ(scripts[0]->properties->parent, linked->properties);
  EXPECT_EQ(scripts[2]->properties->parent, linked->properties);  // an identical copy is the same level
  EXPECT_EQ(scripts[5]->properties->parent, linked->properties);
  // The copy that differs stays a copy of its own, with its own value.
  ASSERT_NE(scripts[1]->properties->parent, linked->properties);
  // The copy keeps the 99 set on it, under the level name it was cloned with.
  EXPECT_EQ(scripts[1]->properties->prompterFontSize().value, 99.0);
  EXPECT_EQ(scripts[1]->properties->prompterFontSize().inheritedFrom, QStringLiteral("Document"));
  // The copy also keeps the 20 the document level held when it was cloned.
  EXPECT_EQ(scripts[1]->properties->editorFontSize().value, 20.0);
  EXPECT_EQ(linked->properties->prompterFontSize().value, 64.0);
  EXPECT_FALSE(scripts[3]->properties->parent);
  EXPECT_EQ(scripts[4]->properties->parent->levelName, QStringLiteral("Settings"));
  EXPECT_NE(scripts[4]->properties->parent, linked->properties->parent);

  // Read as copies, no script shares a level with the document.
  const auto copies = read(text, UniversalDocument::ScriptParents::copies).document;
  ASSERT_TRUE(copies);
  for (const auto& script : copies->scripts) EXPECT_NE(script->properties->parent, copies->properties);
  // Changing the document after a copies reading leaves script 0 at its own copy's 20, which shows
  // the copy is separate.
  copies->properties->setEditorFontSize(48.0);
  EXPECT_EQ(copies->scripts[0]->properties->editorFontSize().value, 20.0);
}

TEST(UniversalDocumentText, TextsInAnotherShapeReadAsTheFullParserReadsThem) {
  const std::string text = withOwnValuesAtEveryLevel()->toText().toStdString();
  const Json json = UniversalDocument::parseText(text);
  struct Case {
    const char* what;
    std::string text;
  };
  // Each case stays a text the reference accepts: extra blanks, reordered keys, an escape in place
  // of a letter, a key given twice, an unknown key, a value set where it was null, and a level
  // under another name. Cases with last set change the final match in the text, and a key given
  // twice must resolve the same way in both readings.
  const Case cases[] = {
      {"indented", json.dump(2)},
      {"keys in reverse order", reversedKeys(json).dump()},
      {"a script's values in reverse order",
       replaced(text, R"("keyPrompterCueMarkerSize":null,"keyPrompterCueMarkerImage":null)",
                R"("keyPrompterCueMarkerImage":null,"keyPrompterCueMarkerSize":null)", true)},
      {"a blank after a key", replaced(text, R"("name":"Plain")", R"("name": "Plain")")},
      {"a space at the end", text + " "},
      {"an escaped name", replaced(text, R"("name":"Plain")", R"("name":"Pl\u0061in")")},
      {"a key given twice at the top", replaced(text, R"(,"activeScriptIndex":1})", R"(,"activeScriptIndex":1,"scripts":[]})")},
      {"a parent given twice in a script",
       replaced(text, R"("prompterInitialScrollPaused":null},"document")", R"("prompterInitialScrollPaused":null,"parent":null},"document")", true)},
      {"an unknown key in a script", replaced(text, R"(,"document":)", R"(,"note":[1,{"a":2}],"document":)", true)},
      {"a script's value set", replaced(text, R"("keyPrompterReverseTextOnHost":null)", R"("keyPrompterReverseTextOnHost":false)", true)},
      {"a script's level under another name", replaced(text, R"({"levelName":"Script")", R"({"levelName":"Szene")", true)},
  };
  for (const Case& c : cases) {
    expectSameReading(c.text, c.what);
    // Agreement alone would pass if both readings failed, so each of these texts must also give a
    // document.
    EXPECT_TRUE(read(c.text, UniversalDocument::ScriptParents::document).document) << c.what;
  }
  // Whatever its blanks, it is written compact (the attributes keep the order they came in).
  EXPECT_EQ(read(json.dump(2), UniversalDocument::ScriptParents::document).document->toText().toStdString(), text);
}

TEST(UniversalDocumentText, FaultsInAWrittenTextGiveTheFullParsersError) {
  const std::string text = withOwnValuesAtEveryLevel()->toText().toStdString();
  struct Case {
    const char* what;
    std::string text;
  };
  // Each case puts one flaw into the written text, and both readings must end the same way. The
  // literal is split after \xff, because "\xffain" would read the a as a further hex digit. "Cut
  // inside a copy" keeps only five characters of the last "levelName":"Settings", up to "leve.
  const Case cases[] = {
      {"an empty operation list", replaced(text, R"("document":[{"insert":"\n"}])", R"("document":[])", true)},
      {"a script's value of the wrong type", replaced(text, R"("prompterInitialSpeedIndex":3)", R"("prompterInitialSpeedIndex":3.5)")},
      {"a wrong value in a script's copy", replaced(text, R"("prompterFontSize":72.0)", R"("prompterFontSize":72)", true)},
      {"a byte that is no UTF-8 in a name", replaced(text, R"("name":"Plain")", "\"name\":\"Pl\xff" "ain\"")},
      {"a NUL in a name", replaced(text, R"("name":"Plain")", std::string("\"name\":\"Pl\0ain\"", 14))},
      {"a line feed in a name", replaced(text, R"("name":"Plain")", "\"name\":\"Pl\nain\"")},
      {"two values for one key", replaced(text, R"("keyPrompterCueMarkerSize":null)", R"("keyPrompterCueMarkerSize":nullnull)", true)},
      {"a value cut into two", replaced(text, R"("keyPrompterCueMarkerSize":null)", R"("keyPrompterCueMarkerSize":null 1)", true)},
      {"a name that is no text", replaced(text, R"("name":"Plain")", R"("name":7)")},
      {"an operation that is no insert", replaced(text, R"({"insert":"\n"}])", R"({"retain":1}])", true)},
      {"cut short", text.substr(0, text.size() - 1)},
      {"cut inside a copy", text.substr(0, text.rfind(R"("levelName":"Settings")") + 5)},
      {"something after the end", text + "x"},
      {"a second value after the end", text + "{}"},
      {"an index that is a text", replaced(text, R"("activeScriptIndex":1})", R"("activeScriptIndex":"1"})")},
      {"an index that is a real", replaced(text, R"("activeScriptIndex":1})", R"("activeScriptIndex":1.0})")},
      {"an index out of range", replaced(text, R"("activeScriptIndex":1})", R"("activeScriptIndex":-9})")},
      {"scripts that are no list", replaced(text, R"(,"scripts":[)", R"(,"scripts":{"a":[)")},
  };
  for (const Case& c : cases) expectSameReading(c.text, c.what);
  // Agreement would also hold if both readings accepted every case, so at least the empty
  // operation list must be refused.
  EXPECT_FALSE(readFully(cases[0].text).error.empty());
}

TEST(UniversalDocumentText, TheBoundsOfTheFullParserHold) {
  const std::string text = withOwnValuesAtEveryLevel()->toText().toStdString();
  // Nesting inside an operation list and inside every copy of the document's level, around the
  // depth where the whole text is refused.
  for (int depth = 52; depth <= 64; ++depth) {
    const std::string deepOps = replaced(text, R"({"insert":"End"})", R"({"insert":"End","attributes":{"x":)" + nested(depth) + "}}");
    expectSameReading(deepOps, "operations nested " + std::to_string(depth));
    // Replaced everywhere, so each written copy of the document level carries the same nesting.
    const std::string deepLevel =
        replacedEverywhere(text, R"({"levelName":"Document",)", R"({"levelName":"Document","x":)" + nested(depth) + ",");
    expectSameReading(deepLevel, "document level nested " + std::to_string(depth));
  }
  // Chains of levels around the longest that is read, under the document and under its scripts.
  for (int levels = Properties::maxLevels - 2; levels <= Properties::maxLevels + 1; ++levels) {
    std::shared_ptr<Properties> top = Properties::defaults();
    // Starting at 2, the loop adds levels - 2 named levels over the defaults; with levels = 5 it
    // adds L2, L3 and L4.
    for (int i = 2; i < levels; ++i) top = std::make_shared<Properties>(QStringLiteral("L%1").arg(i), top);
    auto document = UniversalDocument::empty(top);
    document->addScript();
    const Reading full = readFully(document->toText().toStdString());
    expectSameReading(document->toText().toStdString(), std::to_string(levels) + " levels");
    // From maxLevels levels on, the reference refuses the text with the nesting message; maxLevels
    // - 1 levels and fewer are read.
    if (levels > Properties::maxLevels - 1) {
      EXPECT_NE(full.error.find("nested too deeply"), std::string::npos) << levels;
    } else {
      EXPECT_TRUE(full.document) << levels;
    }
  }
}
