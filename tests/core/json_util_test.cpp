/*
 * Checks parseJson and dumpJsonStd against the JSON library they build on: equal values, equal
 * member order, equal text out, and the library's own messages for malformed text, including on
 * the quicker road taken by long strings. It also checks the limits, more than 64 levels of
 * nesting and more than 10000 members in an object by default, and that a repeated key keeps its
 * first place with its last value in small and large objects alike.
 */
#include <gtest/gtest.h>
#include <QByteArray>
#include <string>
#include <stdexcept>
#include "core/json_util.h"

namespace {
// Returns the error message, or an empty string when the text parses.
std::string errorOf(const std::string& text, JsonLimits limits = {}) {
  try {
    parseJson(text, limits);
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return {};
}

// Builds an object of members k0:0, k1:1 and so on, for example {"k0":0,"k1":1} for two.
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
  // 2.0 must stay a float rather than become the integer 2.
  EXPECT_TRUE(parsed["a"][1].is_number_float());
  EXPECT_EQ(parseJson(std::string("7")), Json(7));
}

TEST(JsonUtil, ARepeatedKeyKeepsItsPlaceAndItsLastValue) {
  // Small objects look keys up in place, large ones through an index; both must agree.
  for (const int members : {3, 40}) {
    std::string text = objectOf(members);
    // Inserts a second k1 just before the closing brace, so the key appears twice.
    text.insert(text.size() - 1, ",\"k1\":\"last\"");
    const Json parsed = parseJson(text);
    // The repeat adds no member: 3 members stay 3 and 40 stay 40.
    EXPECT_EQ(parsed.size(), size_t(members));
    EXPECT_EQ(parsed["k1"], "last");
    EXPECT_EQ(parsed.begin().key(), "k0");
    // k1 keeps its first place right after k0, although its value came from the end.
    EXPECT_EQ(std::next(parsed.begin()).key(), "k1");
  }
}

TEST(JsonUtil, LimitsAndMalformedTextGiveClearErrors) {
  // Sixty-four nested arrays is the most allowed; 65 fails, and 90000 fails with the same message.
  EXPECT_EQ(errorOf(std::string(64, '[') + std::string(64, ']')), "");
  EXPECT_EQ(errorOf(std::string(65, '[') + std::string(65, ']')), "nested more than 64 levels deep");
  EXPECT_EQ(errorOf(std::string(90'000, '[') + std::string(90'000, ']')), "nested more than 64 levels deep");
  // Only containers count, never brackets inside strings.
  EXPECT_EQ(errorOf("[" + std::string(63, '[') + R"("[[[[{{ \" [[")" + std::string(64, ']')), "");
  EXPECT_EQ(errorOf(objectOf(10'000)), "");
  EXPECT_EQ(errorOf(objectOf(10'001)), "an object with more than 10000 members");
  // Here the member cap is 3, so four members are rejected.
  EXPECT_EQ(errorOf(objectOf(4), JsonLimits{64, 3}), "an object with more than 3 members");
  EXPECT_NE(errorOf(R"({"a":)").find("parse_error"), std::string::npos);
  // A lone 0xff byte inside a string is not valid UTF-8.
  EXPECT_NE(errorOf("{\"a\":\"\xff\"}").find("ill-formed UTF-8"), std::string::npos);
}

namespace {
std::string repeat(const std::string& piece, size_t times) {
  std::string out;
  for (size_t i = 0; i < times; ++i) out += piece;
  return out;
}
// Base64 of 6000 bytes is 8000 characters, long enough to take the road for long strings.
const std::string base64 = QByteArray(6000, 'k').toBase64().toStdString();
}  // namespace

// Long plain strings take a quicker road; what is read and written must not change at all.
TEST(JsonUtil, LongStringsReadAndWriteExactlyAsTheLibraryDoes) {
  const std::string escaped = repeat("line \\\"quoted\\\" \\n", 300);
  const std::string utf8 = repeat("caf\xC3\xA9 ", 400);
  const std::vector<std::string> cases = {
      R"({"action":"Action_RemoteSendDocumentRequest","payload":{"path":"/a/b.kvnd","name":"b.kvnd","bytes":")" + base64 + R"("}})",
      "[\"" + base64 + "\", 1, 2.5, null, true, {\"" + base64 + "\": \"" + base64 + "\"}]",  // a long key stays a key
      "{ \"a\" : \"" + base64 + "\" , \"b\":[ \"" + base64 + "\" ] }",
      "{\"text\":\"" + escaped + "\",\"more\":\"" + base64 + "\"}",
      "{\"u\":\"" + utf8 + "\",\"b\":\"" + base64 + "\"}",
      "{\"ctl\":\"\\u0001x\",\"b\":\"" + base64 + "\"}",  // the marker's own escape: the plain way
      "\"" + base64 + "\"",
  };
  for (const std::string& text : cases) {
    const Json expected = Json::parse(text);
    const Json read = parseJson(text);
    EXPECT_EQ(read, expected) << text.substr(0, 60);
    EXPECT_EQ(dumpJsonStd(read), expected.dump()) << text.substr(0, 60);
  }
  // A control character followed by a digit is written as an escape then the digit; it must dump
  // and parse back unchanged.
  Json withControl = Json::object();
  withControl["a"] = std::string("\x01") + "0";
  withControl["b"] = base64;
  EXPECT_EQ(dumpJsonStd(withControl), withControl.dump());
  EXPECT_EQ(parseJson(dumpJsonStd(withControl)), withControl);
}

TEST(JsonUtil, MalformedLongTextsFailWithTheLibrarysMessage) {
  // Each text breaks just after a long string: no closing brace, no closing quote, a trailing
  // comma, and a missing comma between elements.
  for (const std::string& text : {"{\"b\":\"" + base64 + "\"", "{\"b\":\"" + base64, "{\"b\":\"" + base64 + "\",}",
                                  "[\"" + base64 + "\" \"x\"]"}) {
    std::string expected;
    try {
      (void)Json::parse(text);
    } catch (const Json::exception& e) {
      expected = e.what();
    }
    // Makes sure the library really rejects the text before the messages are compared.
    ASSERT_FALSE(expected.empty());
    try {
      (void)parseJson(text);
      ADD_FAILURE() << "accepted " << text.substr(text.size() - 10);
    } catch (const std::runtime_error& e) {
      // The message must match the library's word for word.
      EXPECT_EQ(std::string(e.what()), expected);
    }
  }
}
