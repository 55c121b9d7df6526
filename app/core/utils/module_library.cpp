#include "core/utils/module_library.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <dlfcn.h>

ModuleLibrary::ModuleLibrary(QString path) : _path(std::move(path)) {}

QString ModuleLibrary::besideApp(const QString& fileName) {
  Dl_info info{};
  const auto self = reinterpret_cast<void*>(&ModuleLibrary::besideApp);
  const QString dir = dladdr(self, &info) && info.dli_fname ? QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath()
                                                              : QString();
  return QDir(dir).filePath(fileName);
}

void* ModuleLibrary::resolve(const char* symbol) {
  // The loader's own text for a missing file names the other file names it tried instead.
  if (!QFileInfo::exists(_path)) {
    _error = _path + QStringLiteral(": no such file");
    return nullptr;
  }
  // Modules keep threads and objects of their own: one opened stays for the rest of the run.
  QLibrary library(_path);
  library.setLoadHints(QLibrary::PreventUnloadHint);
  void* found = reinterpret_cast<void*>(library.resolve(symbol));
  if (!found) _error = library.errorString();
  return found;
}
