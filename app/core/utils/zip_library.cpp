#include "core/utils/zip_library.h"

#include "core/utils/runtime_library.h"

const ZipLibrary& libzip() {
  static const ZipLibrary loaded = [] {
    RuntimeLibrary library("zip library", QStringLiteral("zip"), KESTRIVANE_LIBZIP_SOVERSION);
    ZipLibrary z;
#define KESTRIVANE_ZIP_RESOLVE(name) library.resolve(z.name, #name);
    KESTRIVANE_ZIP_FUNCTIONS(KESTRIVANE_ZIP_RESOLVE)
#undef KESTRIVANE_ZIP_RESOLVE
    return z;
  }();
  return loaded;
}
