/*
 * Holds one process-wide picker pointer that setInstance replaces; instance answers it, or else a
 * Qt picker made on first use.
 */
#include "core/utils/file_picker.h"

#include "core/utils/qt_file_picker.h"

namespace {
// The pointer lives in a function-local static, so it is null until setInstance runs, whenever the
// first caller reaches it.
FilePicker*& installed() {
  static FilePicker* picker = nullptr;
  return picker;
}
}  // namespace

FilePicker::~FilePicker() = default;

FilePicker& FilePicker::instance() {
  if (installed()) return *installed();
  static QtFilePicker qtPicker;
  return qtPicker;
}

void FilePicker::setInstance(FilePicker* picker) { installed() = picker; }
