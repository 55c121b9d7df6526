/*
 * Checks the wire forms of remote traffic: a RemoteMessage envelope is written as compact JSON
 * with "action" before "payload", survives a round trip through fromJson, and makes fromJson throw
 * std::invalid_argument when malformed. It also checks that RemoteFrames writes tick values as a
 * prefixed JSON frame, reads them back, and refuses any frame whose fields or types are off.
 */
#include <gtest/gtest.h>
#include "services/remote_manager/remote_message.h"

TEST(RemoteMessageTest, TheEnvelopeIsWrittenActionFirstAndReadOnlyWhenWellFormed) {
  Json payload = Json::object();
  payload["reason"] = "Host is already controlled by other Device";
  const RemoteMessage message{QStringLiteral("Action_ClientShouldDisconnect"), payload};
  EXPECT_EQ(message.toJson(),
            QStringLiteral(R"({"action":"Action_ClientShouldDisconnect","payload":{"reason":"Host is already controlled by other Device"}})"));
  const RemoteMessage back = RemoteMessage::fromJson(message.toJson());
  EXPECT_EQ(back.action, message.action);
  EXPECT_EQ(back.payload, payload);
  // With no payload given, the envelope still carries an empty object, so a reader can always
  // expect "payload".
  EXPECT_EQ(RemoteMessage{QStringLiteral("Action_DocumentRequest")}.toJson(),
            QStringLiteral(R"({"action":"Action_DocumentRequest","payload":{}})"));

  // Each of these must throw: empty text, text that is not JSON, a non-object, a missing or
  // non-string action, and a missing or non-object payload.
  for (const char* bad : {"", "not json", "[]", R"({"payload":{}})", R"({"action":1,"payload":{}})",
                          R"({"action":"Action_DocumentRequest"})", R"({"action":"Action_DocumentRequest","payload":[]})"})
    EXPECT_THROW(RemoteMessage::fromJson(QString::fromUtf8(bad)), std::invalid_argument) << bad;
}

TEST(RemoteMessageTest, TickValuesAreWrittenByteForByteWithARealPosition) {
  // A whole position is still written with a decimal point ("0.0", not "0"), which is what lets
  // the decoder tell a real from an integer.
  EXPECT_EQ(RemoteFrames::encodeTickValues({true, 3, false, 0.0}),
            QStringLiteral(R"([SYNC-TICK-VALUES]|{"isPaused":true,"speedIndex":3,"isMoveDownward":false,"pos":0.0})"));
  EXPECT_EQ(RemoteFrames::encodeTickValues({false, 18, true, 1234.5}),
            QStringLiteral(R"([SYNC-TICK-VALUES]|{"isPaused":false,"speedIndex":18,"isMoveDownward":true,"pos":1234.5})"));
  const RemoteTickValues values{false, 7, true, -42.25};
  // The round trip compares with RemoteTickValues equality, so a negative, fractional position
  // must come back unchanged.
  EXPECT_EQ(RemoteFrames::decodeTickValues(RemoteFrames::encodeTickValues(values)), values);
}

TEST(RemoteMessageTest, TickValuesOfTheWrongFormAreRefused) {
  const char* prefix = "[SYNC-TICK-VALUES]|";
  struct Case {
    const char* body;
    bool accepted;
  };
  // Only an object with exactly these four keys of these types is accepted. speedIndex must be an
  // integer from 0 to 18 (18 is accepted above, 19 and -1 are refused here). pos must be a real
  // literal: 1e3 passes, while the integer 0 and the overflowing 1e999 fail. An extra key, an
  // array or truncated JSON is refused.
  const Case cases[] = {
      {R"({"isPaused":true,"speedIndex":0,"isMoveDownward":true,"pos":0.0})", true},
      {R"({"isPaused":true,"speedIndex":0,"isMoveDownward":true,"pos":1e3})", true},
      {R"({"isPaused":true,"speedIndex":0,"isMoveDownward":true,"pos":0})", false},  // an integer
      {R"({"isPaused":true,"speedIndex":19,"isMoveDownward":true,"pos":0.0})", false},
      {R"({"isPaused":true,"speedIndex":-1,"isMoveDownward":true,"pos":0.0})", false},
      {R"({"isPaused":true,"speedIndex":2.0,"isMoveDownward":true,"pos":0.0})", false},
      {R"({"isPaused":"yes","speedIndex":0,"isMoveDownward":true,"pos":0.0})", false},
      {R"({"isPaused":true,"speedIndex":0,"pos":0.0})", false},
      {R"({"isPaused":true,"speedIndex":0,"isMoveDownward":true,"pos":1e999})", false},
      {R"({"isPaused":true,"speedIndex":0,"isMoveDownward":true,"pos":0.0,"x":"|"})", false},
      {R"([true,0,true,0.0])", false},
      {R"({"isPaused":)", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RemoteFrames::decodeTickValues(QString::fromLatin1(prefix) + QString::fromUtf8(c.body)).has_value(), c.accepted)
        << c.body;
  // Without the prefix, and with keys missing, decoding yields an empty optional rather than
  // throwing.
  EXPECT_FALSE(RemoteFrames::decodeTickValues(QStringLiteral(R"({"isPaused":true})")));
}
