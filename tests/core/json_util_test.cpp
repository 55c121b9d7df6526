#include <gtest/gtest.h>
#include <stdexcept>
#include "core/json_util.h"

namespace {
std::string errorOf(const std::string& text, JsonLimits limits = {}) {
  try {
    parseJson(text, limits);
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return {};
}

std::string objectOf(int members) {
  std::string text = "{";
  for (int i = 0; i < members; ++i) text += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":" + std::to_string(i);
  return text + "}";
}
}  // namespace

TEST(JsonUtil, ParsesIntoTheSameOrderedValueAsTheLibrary) {
  const std::string text =
      R"({"b":1,"a":[1,2.0,-3,18446744073709551615,"x\u00e9",null,true,{"z":{},"y":[]}],"c":{"k":"v"}})";
  const Json parsed = parseJson(text);
  EXPECT_EQ(parsed, Json::parse(text));
  EXPECT_EQ(dumpJsonStd(parsed), dumpJsonStd(Json::parse(text)));
  EXPECT_TRUE(parsed["a"][1].is_number_float());
  EXPECT_EQ(parseJson(std::string("7")), Json(7));
}

TEST(JsonUtil, ARepeatedKeyKeepsItsPlaceAndItsLastValue) {
  // Small objects look keys up in place, large ones through an index; both must agree.
  for (const int members : {3, 40}) {
    std::string text = objectOf(members);
    text.insert(text.size() - 1, ",\"k1\":\"last\"");
    const Json parsed = parseJson(text);
    EXPECT_EQ(parsed.size(), size_t(members));
    EXPECT_EQ(parsed["k1"], "last");
    EXPECT_EQ(parsed.begin().key(), "k0");
    EXPECT_EQ(std::next(parsed.begin()).key(), "k1");
  }
}

TEST(JsonUtil, LimitsAndMalformedTextGiveClearErrors) {
  EXPECT_EQ(errorOf(std::string(64, '[') + std::string(64, ']')), "");
  EXPECT_EQ(errorOf(std::string(65, '[') + std::string(65, ']')), "nested more than 64 levels deep");
  EXPECT_EQ(errorOf(std::string(90'000, '[') + std::string(90'000, ']')), "nested more than 64 levels deep");
  // Only containers count, never brackets inside strings.
  EXPECT_EQ(errorOf("[" + std::string(63, '[') + R"("[[[[{{ \" [[")" + std::string(64, ']')), "");
  EXPECT_EQ(errorOf(objectOf(10'000)), "");
  EXPECT_EQ(errorOf(objectOf(10'001)), "an object with more than 10000 members");
  EXPECT_EQ(errorOf(objectOf(4), JsonLimits{64, 3}), "an object with more than 3 members");
  EXPECT_NE(errorOf(R"({"a":)").find("parse_error"), std::string::npos);
  EXPECT_NE(errorOf("{\"a\":\"\xff\"}").find("ill-formed UTF-8"), std::string::npos);
}
