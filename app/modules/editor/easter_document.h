#pragma once
// The hidden built-in document, kept only in enciphered form outside this unit.
#include <QString>
#include "app_export.h"

class APP_EXPORT EasterDocument {
 public:
  EasterDocument() = delete;
  // The document's native text enciphered with the build's cipher key (made at build time,
  // since the key is a build setting that the source tree does not hold).
  static QString enciphered();
};
