// Build step: enciphers one asset with the build's cipher key, so the shipped
// application holds only the enciphered text. Usage: encipher_asset KEY_BASE64 IN OUT
#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <cstdio>
#include "core/utils/string_cipher.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc != 4) {
    std::fprintf(stderr, "usage: encipher_asset KEY_BASE64 IN OUT\n");
    return 2;
  }
  QFile in(QString::fromLocal8Bit(argv[2]));
  if (!in.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "cannot read %s\n", argv[2]);
    return 1;
  }
  try {
    const QByteArray key = StringCipher::keyFromBase64(QString::fromLatin1(argv[1]));
    const QString enciphered = StringCipher::encrypt(QString::fromUtf8(in.readAll()), key);
    QSaveFile out(QString::fromLocal8Bit(argv[3]));
    if (!out.open(QIODevice::WriteOnly) || out.write(enciphered.toLatin1()) < 0 || !out.commit()) {
      std::fprintf(stderr, "cannot write %s\n", argv[3]);
      return 1;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "encipher_asset: %s\n", e.what());
    return 1;
  }
  return 0;
}
