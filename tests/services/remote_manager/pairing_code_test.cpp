/*
 * Checks pairing codes from three sides: how codes are generated and compared, how a typed host id
 * is turned into a WebSocket address or refused, and how FailureLimiter refuses an address for a
 * while after repeated failures. The limiter reads time from a callback, so the last test sets the
 * clock by hand instead of waiting.
 */
#include <gtest/gtest.h>
#include <QSet>
#include "services/remote_manager/pairing_code.h"

TEST(PairingCodeTest, CodesAreSixCharactersWithoutLookAlikesAndDifferEachTime) {
  QSet<QString> seen;
  const QString alphabet = QString::fromLatin1(PairingCode::alphabet);
  for (int i = 0; i < 200; ++i) {
    const QString code = PairingCode::generate();
    ASSERT_EQ(code.size(), PairingCode::length);
    for (QChar c : code) EXPECT_TRUE(alphabet.contains(c)) << code.toStdString();
    seen.insert(code);
  }
  EXPECT_GT(seen.size(), 195);  // 2^30 codes: repeats among 200 are all but impossible
  for (const char* lookAlike : {"0", "O", "1", "I"}) EXPECT_FALSE(alphabet.contains(QLatin1String(lookAlike)));
}

TEST(PairingCodeTest, OnlyTheWholeCodeMatches) {
  const QString code = QStringLiteral("K7Q4XZ");
  EXPECT_TRUE(PairingCode::matches(QStringLiteral("K7Q4XZ"), code));
  // The comparison is exact: a code one character short or long, in lower case, or with one
  // character changed does not match.
  for (const char* offer : {"", "K7Q4X", "K7Q4XZZ", "k7q4xz", "K7Q4XY", "A7Q4XZ"})
    EXPECT_FALSE(PairingCode::matches(QString::fromLatin1(offer), code)) << offer;
  // Two empty strings compare equal, yet they do not match, so an empty code lets nobody in.
  EXPECT_FALSE(PairingCode::matches(QString(), QString()));  // a host without a code lets nobody in
}

TEST(PairingCodeTest, HostIdsBecomeTheLinksAddress) {
  struct Case {
    const char* typed;
    const char* url;  // "" when refused
  };
  // Spaces around the id are trimmed and the code is upper-cased. An id without a code gives an
  // address ending in "/". The id is refused without a port, with port 0 or a port above 65535,
  // with a name in place of a numeric address, and with a path or query past the code.
  const Case cases[] = {
      {"192.168.1.20:9060/K7Q4XZ", "ws://192.168.1.20:9060/K7Q4XZ"},
      {"  192.168.1.20:9061/k7q4xz ", "ws://192.168.1.20:9061/K7Q4XZ"},
      {"127.0.0.1:9060", "ws://127.0.0.1:9060/"},
      {"127.0.0.1:9060/", "ws://127.0.0.1:9060/"},
      {"192.168.1.20", ""},
      {"192.168.1.20:0/K7Q4XZ", ""},
      {"192.168.1.20:70000/K7Q4XZ", ""},
      {"host.local:9060/K7Q4XZ", ""},
      {"192.168.1.20:9060/K7/../x", ""},
      {"192.168.1.20:9060/K7Q4XZ?x=1", ""},
  };
  for (const Case& c : cases) {
    const auto url = RemoteHostId::toUrl(QString::fromLatin1(c.typed));
    EXPECT_EQ(url ? url->toString() : QString(), QString::fromLatin1(c.url)) << c.typed;
  }
  EXPECT_EQ(RemoteHostId::compose(QStringLiteral("192.168.1.20"), 9060, QStringLiteral("K7Q4XZ")),
            QStringLiteral("192.168.1.20:9060/K7Q4XZ"));
  // Only the code is dropped and the slash is kept. An id with no slash comes back unchanged.
  EXPECT_EQ(RemoteHostId::withoutCode(QStringLiteral("192.168.1.20:9060/K7Q4XZ")), QStringLiteral("192.168.1.20:9060/"));
  EXPECT_EQ(RemoteHostId::withoutCode(QStringLiteral("192.168.1.20:9060")), QStringLiteral("192.168.1.20:9060"));
}

TEST(PairingCodeTest, AnAddressThatFailsFiveTimesInAMinuteIsRefusedForAMinute) {
  qint64 now = 1000;
  // This reads as: five failures within 60000 ms refuse the address for 60000 ms, timed by the
  // hand-set clock. Here failures land at 1000, 11000, 21000 and 31000. The fifth and sixth land
  // at 66000, after the one at 1000 has left the window, so only the sixth brings the count in the
  // window to five. The refusal then lasts until 126000.
  FailureLimiter limiter(5, 60000, 60000, [&now] { return now; });
  const QString guesser = QStringLiteral("192.168.1.66");
  for (int i = 0; i < 4; ++i) {
    limiter.recordFailure(guesser);
    now += 10000;
  }
  EXPECT_FALSE(limiter.isRefused(guesser));
  now += 25000;  // the first failure has left the window
  limiter.recordFailure(guesser);
  EXPECT_FALSE(limiter.isRefused(guesser));
  limiter.recordFailure(guesser);
  EXPECT_TRUE(limiter.isRefused(guesser));
  // Failures are counted per address, so another address is not refused.
  EXPECT_FALSE(limiter.isRefused(QStringLiteral("192.168.1.20")));
  now += 59999;
  EXPECT_TRUE(limiter.isRefused(guesser));
  now += 1;
  EXPECT_FALSE(limiter.isRefused(guesser));
}
