#include "core/utils/import_file.h"

#include <QFileInfo>
#include <stdexcept>
#include <string>
#include "core/utils/file_helper.h"

namespace {
[[noreturn]] void refuseSize(qint64 maxBytes) {
  throw std::runtime_error("The file is larger than " + std::to_string(maxBytes >> 20) + " MiB");
}
}  // namespace

QCoro::Task<QByteArray> ImportFile::read(QString location, qint64 maxBytes) {
  // A storage-framework document tells its size only once read; a path tells it before.
  if (!FileHelper::isSafPath(location)) {
    const QFileInfo info(location);
    if (info.exists() && info.size() > maxBytes) refuseSize(maxBytes);
  }
  FileContent content = co_await FileHelper::openFile(location, true);
  QByteArray bytes = content.bytes.value_or(QByteArray());
  if (bytes.size() > maxBytes) refuseSize(maxBytes);
  co_return bytes;
}
