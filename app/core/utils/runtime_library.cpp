/*
 * Loads the library at construction and throws, with the loader's own error text, when it cannot
 * be opened.
 */
#include "core/utils/runtime_library.h"

RuntimeLibrary::RuntimeLibrary(std::string what, const QString& name, int version)
    : _what(std::move(what)), _library(name, version) {
  if (!_library.load()) throw std::runtime_error("The " + _what + " cannot be loaded: " + _library.errorString().toStdString());
}
