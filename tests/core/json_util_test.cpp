#include <gtest/gtest.h>
#include <QByteArray>
#include <string>
#include "core/json_util.h"

namespace {
std::string repeat(const std::string& piece, size_t times) {
  std::string out;
  for (size_t i = 0; i < times; ++i) out += piece;
  return out;
}
const std::string base64 = QByteArray(6000, 'k').toBase64().toStdString();
}  // namespace

// Long plain strings take a quicker road; what is read and written must not change at all.
TEST(JsonUtilTest, LongStringsReadAndWriteExactlyAsTheLibraryDoes) {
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
  Json withControl = Json::object();
  withControl["a"] = std::string("\x01") + "0";
  withControl["b"] = base64;
  EXPECT_EQ(dumpJsonStd(withControl), withControl.dump());
  EXPECT_EQ(parseJson(dumpJsonStd(withControl)), withControl);
}

TEST(JsonUtilTest, MalformedLongTextsFailWithTheLibrarysMessage) {
  for (const std::string& text : {"{\"b\":\"" + base64 + "\"", "{\"b\":\"" + base64, "{\"b\":\"" + base64 + "\",}",
                                  "[\"" + base64 + "\" \"x\"]"}) {
    std::string expected;
    try {
      (void)Json::parse(text);
    } catch (const Json::exception& e) {
      expected = e.what();
    }
    ASSERT_FALSE(expected.empty());
    try {
      (void)parseJson(text);
      ADD_FAILURE() << "accepted " << text.substr(text.size() - 10);
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), expected);
    }
  }
}
