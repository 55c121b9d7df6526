/*
 * Fills each table entry by looking up the symbol of the same name, and hands out the table
 * through runtimeTable.
 */
#include "core/utils/zip_library.h"

#include "core/utils/runtime_library.h"

void ZipLibrary::resolveAll(RuntimeLibrary& library) {
#define KESTRIVANE_ZIP_RESOLVE(name) library.resolve(name, #name);
  KESTRIVANE_ZIP_FUNCTIONS(KESTRIVANE_ZIP_RESOLVE)
#undef KESTRIVANE_ZIP_RESOLVE
}

const ZipLibrary& libzip() { return runtimeTable<ZipLibrary>("zip library", "zip", KESTRIVANE_LIBZIP_SOVERSION); }
