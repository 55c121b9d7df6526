#include <gtest/gtest.h>
#include <stdexcept>
#include "core/json_util.h"

namespace {
std::string nested(int depth, const std::string& inner = "1") {
  std::string text;
  for (int i = 0; i < depth; ++i) text += i % 2 ? "[" : "{\"k\":";
  text += inner;
  for (int i = depth - 1; i >= 0; --i) text += i % 2 ? "]" : "}";
  return text;
}
}  // namespace

// Nesting is counted over arrays and objects, never over brackets inside strings.
TEST(JsonUtil, NestingLimitCountsContainersOnly) {
  struct Case {
    std::string text;
    bool accepted;
  };
  const Case cases[] = {
      {nested(4), true},
      {nested(5), false},
      {nested(4, R"("[[[[{{{{")"), true},
      {nested(4, R"("quote \" then [[[[")"), true},
      {nested(4, R"("backslash \\")") + "", true},
      {R"(["\\", [[[[]]]]])", false},
      {std::string(90000, '[') + std::string(90000, ']'), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 60));
    if (c.accepted)
      EXPECT_NO_THROW(parseJsonWithin(c.text, 4));
    else
      EXPECT_THROW(parseJsonWithin(c.text, 4), std::runtime_error);
  }
  EXPECT_EQ(parseJsonWithin(nested(4), 4), parseJson(nested(4)));
  // Within the limit, malformed text is still the parser's error.
  EXPECT_THROW(parseJsonWithin("[1,", 4), std::runtime_error);
}
