/*
 * Tests Properties, a chain of named levels where each level holds its own optional values and
 * asks its parent for the rest. A read returns the value together with the name of the level it
 * came from, or no name when the level holds the value itself. An unknown name, or a value found
 * at no level, throws. toJson writes a level with its parents nested inside it, and fromJson
 * rebuilds the chain, refusing members of the wrong JSON type. Section copies set a level's own
 * values from another level's resolved values.
 */
#include <gtest/gtest.h>
#include "globals/models/properties.h"

namespace {
// Three levels as the tests use them: the defaults, named Settings, under a Document under a
// Script, each holding a shared pointer to its parent.
struct Chain {
  std::shared_ptr<Properties> settings = Properties::defaults();
  std::shared_ptr<Properties> document = std::make_shared<Properties>("Document", settings);
  std::shared_ptr<Properties> script = std::make_shared<Properties>("Script", document);
};
}  // namespace

// Clearing a value with nullopt makes the level inherit again, and setting a value at a lower
// level never changes what an upper level reads.
TEST(Properties, ResolvesThroughTheLevelsAndNamesWhereTheValueCameFrom) {
  Chain c;
  EXPECT_EQ(c.script->prompterFontSize().value, 64.0);
  EXPECT_EQ(c.script->prompterFontSize().inheritedFrom, QString("Settings"));
  c.document->setPrompterFontSize(72.0);
  EXPECT_EQ(c.script->prompterFontSize().value, 72.0);
  EXPECT_EQ(c.script->prompterFontSize().inheritedFrom, QString("Document"));
  c.script->setPrompterFontSize(80.0);
  EXPECT_EQ(c.script->prompterFontSize().value, 80.0);
  EXPECT_FALSE(c.script->prompterFontSize().inheritedFrom.has_value());
  c.script->setPrompterFontSize(std::nullopt);
  EXPECT_EQ(c.script->prompterFontSize().value, 72.0);
  EXPECT_EQ(c.settings->prompterFontSize().value, 64.0);
}

// A level with no parent and no own value cannot resolve and throws runtime_error. A name outside
// the property set, or a value of the wrong kind for a name, throws invalid_argument instead.
TEST(Properties, UnknownAndUnresolvedNamesAreErrors) {
  Properties orphan("Script");
  try {
    orphan.prompterFontSize();
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Unresolved value for property: prompterFontSize");
  }
  try {
    orphan._getSetValue("nope");
    FAIL();
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "Unexpected name: nope");
  }
  EXPECT_THROW(orphan._getSetValue("editorFontSize", true, PropertyValue(QString("x"))), std::invalid_argument);
}

// Reals keep their decimal point, as 16.0 and 80.0 show. Colours are written as integers, the
// margin pair as item1 and item2, and a lower level's unset members as null. Reading the text back
// and writing it again must give the same text.
TEST(Properties, JsonOfAScriptNestsItsParentsAndKeepsRealsReal) {
  Chain c;
  c.script->setPrompterFontSize(80.0);
  const std::string text = dumpJsonStd(c.script->toJson());
  EXPECT_EQ(text.rfind(R"({"levelName":"Script","parent":{"levelName":"Document","parent":{"levelName":"Settings","parent":null,"editorFontName":"Roboto","editorFontSize":16.0,"editorDefaultTextColor":4278190080,)", 0), 0u);
  EXPECT_NE(text.find(R"("prompterHorizontalMargin":{"item1":0.0,"item2":100.0})"), std::string::npos);
  EXPECT_NE(text.find(R"("keyPrompterCueMarkerColor":4283215696)"), std::string::npos);
  EXPECT_NE(text.find(R"("keyPrompterProgressIndicatorType":"percentage")"), std::string::npos);
  EXPECT_NE(text.find(R"("prompterFontSize":80.0,"prompterDefaultTextColor":null)"), std::string::npos);

  const auto back = Properties::fromJson(c.script->toJson());
  EXPECT_EQ(dumpJsonStd(back->toJson()), text);
  EXPECT_EQ(back->prompterFontSize().value, 80.0);
  EXPECT_EQ(back->editorFontSize().inheritedFrom, QString("Settings"));
}

// Each text breaks one rule: an integer where a real is wanted, a real where an integer is wanted,
// a text, boolean or colour of the wrong type, a mistyped level name, or a parent that is not an
// object.
TEST(Properties, FromJsonRefusesWrongTypes) {
  const char* bad[] = {
      R"({"levelName":"Settings","editorFontSize":16})",
      R"({"levelName":"Settings","editorFontName":3})",
      R"({"levelName":"Settings","prompterShowCueMarker":"yes"})",
      R"({"levelName":"Settings","keyPrompterIndicatorOpacity":6.0})",
      R"({"levelName":"Settings","prompterHorizontalMargin":{"item1":0,"item2":100.0}})",
      R"({"levelName":"Settings","editorDefaultTextColor":"black"})",
      R"({"levelName":7})",
      R"({"levelName":"Script","parent":[]})",
  };
  for (const char* text : bad) EXPECT_THROW(Properties::fromJson(parseJson(std::string(text))), std::invalid_argument) << text;
}

// A root read from JSON fills each member it lacks from the defaults, so it always resolves. A
// lower level keeps its missing members empty and inherits them.
TEST(Properties, ARootReadFromJsonAlwaysResolvesButALowerLevelInherits) {
  const auto root = Properties::fromJson(parseJson(std::string(R"({"levelName":"Settings","prompterFontSize":90.0})")));
  EXPECT_EQ(root->prompterIndicatorOpacity().value, 6);
  EXPECT_EQ(root->editorFontName().value, "Roboto");
  EXPECT_EQ(root->prompterFontSize().value, 90.0);

  const auto doc = Properties::fromJson(
      parseJson(std::string(R"({"levelName":"Document","parent":{"levelName":"Settings","keyPrompterIndicatorOpacity":3}})")));
  EXPECT_TRUE(std::holds_alternative<std::monostate>(doc->ownValue("keyPrompterIndicatorOpacity")));
  EXPECT_EQ(doc->prompterIndicatorOpacity().value, 3);
  EXPECT_EQ(doc->prompterIndicatorOpacity().inheritedFrom, QString("Settings"));
}

// setSectionPrompterDisplayValues writes the source's resolved display values as the level's own,
// so the script's 80 becomes an own 64. Control members such as the initial speed index, and
// editor members, stay as they were until their own section is copied.
TEST(Properties, SectionCopiesTakeResolvedValuesOfTheirSectionOnly) {
  Chain c;
  c.script->setPrompterFontSize(80.0);
  c.script->setPrompterInitialSpeedIndex(5);
  c.script->setSectionPrompterDisplayValues(*c.settings);
  EXPECT_EQ(c.script->prompterFontSize().value, 64.0);
  EXPECT_FALSE(c.script->prompterFontSize().inheritedFrom.has_value());
  EXPECT_EQ(c.script->prompterInitialSpeedIndex().value, 5);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(c.script->ownValue("editorFontSize")));
  c.script->setSectionPrompterControlValues(*c.settings);
  EXPECT_EQ(c.script->prompterInitialSpeedIndex().value, 0);
}
