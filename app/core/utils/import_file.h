#pragma once
// Reading a file that is about to be imported, with a ceiling on its size, so that a huge file is
// refused before it is read into memory.
#include <QByteArray>
#include <QString>
#include <qcoro/qcorotask.h>
#include "app_export.h"

class APP_EXPORT ImportFile {
 public:
  ImportFile() = delete;

  // The file's bytes; throws std::runtime_error for a file larger than maxBytes or one that cannot be read.
  static QCoro::Task<QByteArray> read(QString location, qint64 maxBytes);
};
