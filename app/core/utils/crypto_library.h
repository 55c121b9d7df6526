#pragma once
// OpenSSL's libcrypto, opened the first time a text is enciphered, a secret sealed or a digest
// taken: the library is large, and nothing that the first window shows needs it.
// Calls read as OpenSSL's own, through the table: libcrypto().RAND_bytes(...).
#include <openssl/evp.h>
#include <openssl/rand.h>
#include "app_export.h"

class RuntimeLibrary;

// Every libcrypto function the application calls.
#define KESTRIVANE_CRYPTO_FUNCTIONS(X)                                                                  \
  X(EVP_CIPHER_CTX_ctrl) X(EVP_CIPHER_CTX_free) X(EVP_CIPHER_CTX_new) X(EVP_DecryptFinal_ex)            \
  X(EVP_DecryptInit_ex) X(EVP_DecryptUpdate) X(EVP_Digest) X(EVP_EncryptFinal_ex) X(EVP_EncryptInit_ex) \
  X(EVP_EncryptUpdate) X(EVP_aes_256_ctr) X(EVP_aes_256_gcm) X(EVP_sha256) X(RAND_bytes)

struct APP_EXPORT CryptoLibrary {
#define KESTRIVANE_CRYPTO_MEMBER(name) decltype(&::name) name = nullptr;
  KESTRIVANE_CRYPTO_FUNCTIONS(KESTRIVANE_CRYPTO_MEMBER)
#undef KESTRIVANE_CRYPTO_MEMBER

  void resolveAll(RuntimeLibrary& library);
};

// The table, loaded on the first call and kept for the run; throws std::runtime_error when the
// library cannot be opened or lacks a function (the next call tries again).
APP_EXPORT const CryptoLibrary& libcrypto();
