#include <gtest/gtest.h>
#include "core/utils/string_cipher.h"

namespace {
// Key bytes 0x00..0x1f. Expected texts computed independently with
// `openssl enc -aes-256-ctr -K 0001..1f -iv 00..00 -nopad` over the PKCS#7-padded UTF-8 bytes.
const QString keyText = QStringLiteral("AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=");

QByteArray key() { return StringCipher::keyFromBase64(keyText); }

struct KnownAnswer {
  const char* plain;
  const char* sealed;
};

const KnownAnswer knownAnswers[] = {
    {"", "4oAQpjpZj8C544p6zT5nkA=="},
    {"hello world", "mvVs2kVp6L/bn/5v2CtyhQ=="},
    {"0123456789abcdef", "wqEyhR58qeeRyvsIvkoS5uBNZr5aqY/1tuaLIVjSJi0="},
    {"Grüße, €uro — 台本", "teLDCunW+vyJERjGqFwYoBLd4o6vNi8DOlqdN07EMDs="},
};
}  // namespace

TEST(StringCipher, MatchesKnownAnswersBothWays) {
  for (const auto& [plain, sealed] : knownAnswers) {
    const QString text = QString::fromUtf8(plain);
    EXPECT_EQ(StringCipher::encrypt(text, key()), QString::fromLatin1(sealed)) << plain;
    EXPECT_EQ(StringCipher::decrypt(QString::fromLatin1(sealed), key()), text) << plain;
  }
}

TEST(StringCipher, EmptyTextIsOneBlockAndSixteenBytesAreTwo) {
  EXPECT_EQ(StringCipher::encrypt(QString(), key()).size(), 24);
  EXPECT_EQ(StringCipher::encrypt(QStringLiteral("0123456789abcdef"), key()).size(), 44);
  EXPECT_EQ(StringCipher::pad(QByteArray(16, 'a')).right(16), QByteArray(16, char(16)));
}

TEST(StringCipher, RoundTripsLongTextsAcrossManyCounterBlocks) {
  QString text;
  for (int i = 0; i < 300; ++i) text += QString::number(i) + QStringLiteral(" ligne é ");
  EXPECT_EQ(StringCipher::decrypt(StringCipher::encrypt(text, key()), key()), text);
  EXPECT_EQ(StringCipher::encrypt(text, key()), StringCipher::encrypt(text, key()));
}

TEST(StringCipher, RejectsKeysThatAreNotThirtyTwoBytes) {
  for (const char* bad : {"", "AAECAwQFBgcICQoLDA0ODw==", "not base64 at all!!", "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8"})
    EXPECT_THROW(StringCipher::keyFromBase64(QString::fromLatin1(bad)), StringCipherError) << bad;
  EXPECT_THROW(StringCipher::encrypt(QStringLiteral("x"), QByteArray(31, 'k')), StringCipherError);
  EXPECT_THROW(StringCipher::decrypt(QString::fromLatin1(knownAnswers[1].sealed), QByteArray(33, 'k')), StringCipherError);
}

TEST(StringCipher, RejectsTextsItDidNotMake) {
  const QByteArray sealed = QByteArray::fromBase64(knownAnswers[1].sealed);
  // The padding byte deciphers to 0x20, longer than a block.
  QByteArray badPadding = sealed;
  badPadding[15] = char(badPadding[15] ^ 0x05 ^ 0x20);
  // The padding byte deciphers to 0x03 while the bytes before it still hold 0x05.
  QByteArray mixedPadding = sealed;
  mixedPadding[15] = char(mixedPadding[15] ^ 0x05 ^ 0x03);
  // Deciphers to bytes that are not UTF-8 (0xff at the start) with a valid padding.
  QByteArray notUtf8 = sealed;
  notUtf8[0] = char(notUtf8[0] ^ 'h' ^ 0xff);
  const QString cases[] = {
      QStringLiteral("%%%%"),                               // not Base64
      QStringLiteral("mvVs2kVp6L/bn/5v2CtyhQ"),             // no "=" padding
      QString::fromLatin1(QByteArray(10, 'a').toBase64()),  // not whole blocks
      QString(),                                            // no block at all
      QString::fromLatin1(badPadding.toBase64()),
      QString::fromLatin1(mixedPadding.toBase64()),
      QString::fromLatin1(notUtf8.toBase64()),
  };
  for (const QString& text : cases) EXPECT_THROW(StringCipher::decrypt(text, key()), StringCipherError) << text.toStdString();
}
