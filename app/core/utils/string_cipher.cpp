/*
 * Turns a text into Base64 of AES-256-CTR applied to its PKCS#7-padded UTF-8 bytes, and back
 * again. encrypt runs pad, then applyKeyStream, then Base64. decrypt checks the key and the
 * Base64, applies the same key stream, then unpads and decodes the UTF-8 strictly. Each failure,
 * including a missing crypto library, surfaces as StringCipherError.
 */
#include "core/utils/string_cipher.h"

#include <QStringDecoder>
#include <memory>
#include "core/utils/crypto_library.h"

namespace {
// As the cipher's own error, so that callers tell a missing library from a text it did not make.
const CryptoLibrary& crypto() {
  try {
    return libcrypto();
  } catch (const std::runtime_error& e) {
    throw StringCipherError(e.what());
  }
}

void requireKey(const QByteArray& key) {
  if (key.size() != StringCipher::keyBytes)
    throw StringCipherError("The cipher key must be 32 bytes, got " + std::to_string(key.size()));
}

// Strict standard Base64 with "=" padding: no other characters, length a multiple of four.
QByteArray decodeBase64(const QByteArray& text, const char* what) {
  // Rejects text whose '=' padding was cut off. Empty text passes here and is refused later by the
  // key-length or block checks.
  if (text.size() % 4 != 0) throw StringCipherError(std::string(what) + " is not valid Base64");
  auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) throw StringCipherError(std::string(what) + " is not valid Base64");
  return *decoded;
}
}  // namespace

QByteArray StringCipher::keyFromBase64(const QString& base64Key) {
  QByteArray key = decodeBase64(base64Key.trimmed().toLatin1(), "The cipher key");
  requireKey(key);
  return key;
}

QByteArray StringCipher::pad(const QByteArray& data) {
  // count is 1 to 16: 5 bytes get 11 bytes of value 11, and 16 bytes get a whole extra block of
  // 16s. The result is therefore never empty and always a whole number of blocks.
  const int count = blockBytes - int(data.size() % blockBytes);
  return data + QByteArray(count, char(count));
}

QByteArray StringCipher::unpad(const QByteArray& data) {
  if (data.isEmpty() || data.size() % blockBytes != 0)
    throw StringCipherError("The enciphered text is not a whole number of blocks");
  const int count = static_cast<unsigned char>(data.back());
  if (count < 1 || count > blockBytes) throw StringCipherError("The enciphered text has an invalid padding");
  for (qsizetype i = data.size() - count; i < data.size(); ++i)
    if (static_cast<unsigned char>(data[i]) != count) throw StringCipherError("The enciphered text has an invalid padding");
  return data.left(data.size() - count);
}

// Counter mode XORs a key stream onto the bytes, so the same call both enciphers and deciphers.
// With the zero IV, the same key always yields the same stream. The unique_ptr frees the context
// on every exit, including throws.
QByteArray StringCipher::applyKeyStream(const QByteArray& data, const QByteArray& key) {
  requireKey(key);
  // OpenSSL's counter mode increments the whole 16-byte block as one big-endian number.
  const CryptoLibrary& c = crypto();
  std::unique_ptr<EVP_CIPHER_CTX, decltype(c.EVP_CIPHER_CTX_free)> ctx(c.EVP_CIPHER_CTX_new(), c.EVP_CIPHER_CTX_free);
  const unsigned char iv[blockBytes] = {};
  if (!ctx || c.EVP_EncryptInit_ex(ctx.get(), c.EVP_aes_256_ctr(), nullptr, reinterpret_cast<const unsigned char*>(key.constData()),
                            iv) != 1)
    throw StringCipherError("The cipher could not be set up");
  QByteArray out(data.size(), Qt::Uninitialized);
  int written = 0, tail = 0;
  if (c.EVP_EncryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &written,
                      reinterpret_cast<const unsigned char*>(data.constData()), int(data.size())) != 1 ||
      c.EVP_EncryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(out.data()) + written, &tail) != 1)
    throw StringCipherError("The cipher failed");
  // Final adds no bytes in counter mode, so out keeps the size of data.
  out.truncate(written + tail);
  return out;
}

QString StringCipher::encrypt(const QString& text, const QByteArray& key) {
  // 'hi' becomes 2 bytes, is padded to 16, enciphered to 16 and written as 24 Base64 characters.
  return QString::fromLatin1(applyKeyStream(pad(text.toUtf8()), key).toBase64());
}

QString StringCipher::decrypt(const QString& base64Text, const QByteArray& key) {
  requireKey(key);
  const QByteArray sealed = decodeBase64(base64Text.toLatin1(), "The enciphered text");
  // The cipher itself never detects a wrong key; it shows up only as a padding or UTF-8 error.
  if (sealed.isEmpty() || sealed.size() % blockBytes != 0)
    throw StringCipherError("The enciphered text is not a whole number of blocks");
  const QByteArray plain = unpad(applyKeyStream(sealed, key));
  // Stateless: a cut-off sequence at the end is an error; a leading BOM is part of the text.
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
  QString text = decoder.decode(plain);
  if (decoder.hasError()) throw StringCipherError("The deciphered text is not UTF-8");
  return text;
}
