#pragma once
// The hidden built-in document, shipped only in enciphered form.
#include <QString>
#include "app_export.h"

class APP_EXPORT EasterDocument {
 public:
  EasterDocument() = delete;
  // The document's native text, deciphered from the asset that the build enciphered with
  // its cipher key (a build setting that the source tree does not hold).
  static QString text();
};
