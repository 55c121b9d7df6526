#include "core/utils/crypto_library.h"

#include "core/utils/runtime_library.h"

const CryptoLibrary& libcrypto() {
  static const CryptoLibrary loaded = [] {
    RuntimeLibrary library("cipher library", QStringLiteral("crypto"), KESTRIVANE_LIBCRYPTO_SOVERSION);
    CryptoLibrary c;
#define KESTRIVANE_CRYPTO_RESOLVE(name) library.resolve(c.name, #name);
    KESTRIVANE_CRYPTO_FUNCTIONS(KESTRIVANE_CRYPTO_RESOLVE)
#undef KESTRIVANE_CRYPTO_RESOLVE
    return c;
  }();
  return loaded;
}
