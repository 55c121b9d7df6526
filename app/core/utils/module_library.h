#pragma once
// A module of the application's own beside the App library (the microphone, the network), opened the
// first time one of its symbols is asked for and kept loaded for the rest of the run: the large
// libraries behind it stay out of the start-up.
#include <QString>
#include "app_export.h"

class APP_EXPORT ModuleLibrary {
 public:
  explicit ModuleLibrary(QString path);

  // The file of that name beside the App library, wherever it was built or installed.
  static QString besideApp(const QString& fileName);

  // The symbol; null when the module cannot be opened or lacks it, with the loader's reason in error().
  void* resolve(const char* symbol);
  // What the module's entry point of that name (a function without arguments) returns; null as above.
  template <class T>
  T* entry(const char* symbol) {
    const auto make = reinterpret_cast<T* (*)()>(resolve(symbol));
    return make ? make() : nullptr;
  }
  const QString& error() const { return _error; }

 private:
  QString _path;
  QString _error;
};
