#pragma once
// libzip, opened the first time an archive is read or written (a DOCX, a voice language). The
// library brings OpenSSL's libcrypto with it, the largest library the application would otherwise
// load before its first window; nothing that window shows needs either.
// Calls read as libzip's own, through the table: libzip().zip_open(...).
#include <zip.h>
#include "app_export.h"

class RuntimeLibrary;

// Every libzip function the application calls.
#define KESTRIVANE_ZIP_FUNCTIONS(X)                                                                       \
  X(zip_close) X(zip_discard) X(zip_error_fini) X(zip_error_init) X(zip_error_init_with_code)             \
  X(zip_error_strerror) X(zip_fclose) X(zip_file_get_error) X(zip_file_get_external_attributes)          \
  X(zip_file_replace) X(zip_file_set_mtime) X(zip_file_strerror) X(zip_fopen_index) X(zip_fread)          \
  X(zip_get_error) X(zip_get_name) X(zip_get_num_entries) X(zip_open) X(zip_open_from_source)            \
  X(zip_set_file_compression) X(zip_source_buffer) X(zip_source_buffer_create) X(zip_source_close)       \
  X(zip_source_free) X(zip_source_keep) X(zip_source_open) X(zip_source_read) X(zip_stat_index)          \
  X(zip_stat_init) X(zip_strerror)

struct APP_EXPORT ZipLibrary {
#define KESTRIVANE_ZIP_MEMBER(name) decltype(&::name) name = nullptr;
  KESTRIVANE_ZIP_FUNCTIONS(KESTRIVANE_ZIP_MEMBER)
#undef KESTRIVANE_ZIP_MEMBER

  void resolveAll(RuntimeLibrary& library);
};

// The table, loaded on the first call and kept for the run; throws std::runtime_error when the
// library cannot be opened or lacks a function (the next call tries again).
APP_EXPORT const ZipLibrary& libzip();
