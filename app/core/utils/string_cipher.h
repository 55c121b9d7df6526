#pragma once
// Enciphers short texts with AES-256 in counter mode (zero initial counter block, PKCS#7 padding),
// carried as Base64. The fixed counter makes it deterministic: equal texts give equal results.
#include <QByteArray>
#include <QString>
#include <stdexcept>
#include "app_export.h"

class APP_EXPORT StringCipherError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class APP_EXPORT StringCipher {
 public:
  static constexpr int keyBytes = 32;
  static constexpr int blockBytes = 16;

  StringCipher() = delete;

  // The 32 key bytes of a Base64 key text; throws StringCipherError for anything else.
  static QByteArray keyFromBase64(const QString& base64Key);

  // key: the 32 raw key bytes. Both throw StringCipherError with the reason.
  static QString encrypt(const QString& text, const QByteArray& key);
  static QString decrypt(const QString& base64Text, const QByteArray& key);

  // The block steps on bytes, without Base64 or UTF-8.
  static QByteArray pad(const QByteArray& data);
  static QByteArray unpad(const QByteArray& data);
  static QByteArray applyKeyStream(const QByteArray& data, const QByteArray& key);
};
