#pragma once
// A system library opened by its soname the first time it is needed and kept for the rest of the
// run, with its functions looked up by name: the large libraries that nothing of the first window
// needs stay out of the start-up.
#include <QLibrary>
#include <stdexcept>
#include <string>
#include "app_export.h"

class APP_EXPORT RuntimeLibrary {
 public:
  // Opens lib<name>.so.<version>; throws std::runtime_error naming what it is for and why not.
  RuntimeLibrary(std::string what, const QString& name, int version);

  // Sets fn to the function of that name; throws when the library lacks it.
  template <class Fn>
  void resolve(Fn& fn, const char* symbol) {
    fn = reinterpret_cast<Fn>(_library.resolve(symbol));
    if (!fn) throw std::runtime_error("The " + _what + " lacks " + symbol);
  }

 private:
  std::string _what;
  QLibrary _library;
};

// A table of a library's functions, filled by its resolveAll(RuntimeLibrary&) on the first call and
// kept for the run; a library that cannot be opened throws, and the next call tries again.
template <class Table>
const Table& runtimeTable(const char* what, const char* name, int version) {
  static const Table loaded = [&] {
    RuntimeLibrary library(what, QString::fromLatin1(name), version);
    Table table;
    table.resolveAll(library);
    return table;
  }();
  return loaded;
}
