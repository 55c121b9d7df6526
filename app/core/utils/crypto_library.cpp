/*
 * Fills the function table by name from libcrypto and hands out the one table that runtimeTable
 * loads and keeps.
 */
#include "core/utils/crypto_library.h"

#include "core/utils/runtime_library.h"

void CryptoLibrary::resolveAll(RuntimeLibrary& library) {
#define KESTRIVANE_CRYPTO_RESOLVE(name) library.resolve(name, #name);
  KESTRIVANE_CRYPTO_FUNCTIONS(KESTRIVANE_CRYPTO_RESOLVE)
#undef KESTRIVANE_CRYPTO_RESOLVE
}

const CryptoLibrary& libcrypto() { return runtimeTable<CryptoLibrary>("cipher library", "crypto", KESTRIVANE_LIBCRYPTO_SOVERSION); }
