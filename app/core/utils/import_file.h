#pragma once
// Shared by the imports: reading the file with a ceiling on its size, so that a huge file is refused
// before it is read into memory, and the one-insert document that every import becomes.
#include <QByteArray>
#include <QString>
#include <qcoro/qcorotask.h>
#include "app_export.h"

class APP_EXPORT ImportFile {
 public:
  ImportFile() = delete;

  // The file's bytes; throws std::runtime_error for a file larger than maxBytes or one that cannot be read.
  static QCoro::Task<QByteArray> read(QString location, qint64 maxBytes);
  // The operation-list JSON text of a new rich-text document holding text: [{"insert": text + "\n"}].
  static QString documentData(const QString& text);
};
