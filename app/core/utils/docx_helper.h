#pragma once
// A Word document (DOCX) into the plain text of one new script, one line per paragraph, and the lines
// of a script into a DOCX made from the template that ships with the application. Static members only.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <atomic>
#include <qcoro/qcorotask.h>
#include "app_export.h"

class APP_EXPORT DocxHelper {
 public:
  DocxHelper() = delete;

  // A file whose entries unpack to more, or whose XML nests deeper, is refused rather than read.
  static constexpr qint64 maxUnpackedBytes = qint64(256) << 20;
  static constexpr int maxNesting = 1000;
  static inline const QString templateAsset = QStringLiteral(":/lib/app/assets/data/template.docx");

  // The operation-list JSON text of a new rich-text document holding the text of the file at path.
  // Throws LoadError, naming the fault, for a file that is no readable DOCX or holds too many lines.
  static QCoro::Task<QString> getDocumentData(QString path);
  // The text of a DOCX held in memory, one line per paragraph; throws as getDocumentData does, and
  // stops with a cancelled LoadError soon after *cancel turns true.
  static QString textOf(const QByteArray& docx, const std::atomic<bool>* cancel = nullptr);
  // The bytes of the template filled with the lines; throws std::runtime_error when that fails.
  static QByteArray writeDocumentData(const QStringList& lines);
  // The same with any template: its "multilineList" control gets one item per line.
  static QByteArray fillTemplate(const QByteArray& templateBytes, const QStringList& lines);

 private:
  static QCoro::Task<QString> _getLines(QString path);
};
