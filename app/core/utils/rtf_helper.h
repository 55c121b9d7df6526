#pragma once
// RTF into the plain text of one new script, and the lines of a script into a minimal RTF file.
// The import keeps the text a word processor shows: formatting, tables of fonts and colours, pictures,
// field instructions, tracked deletions, hidden text and every other destination are dropped; a field's
// result, list labels, table cells and rows and the text of text boxes are kept. Static members only.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <atomic>
#include <qcoro/qcorotask.h>
#include "app_export.h"

class APP_EXPORT RtfHelper {
 public:
  RtfHelper() = delete;

  // Larger files and deeper group nesting are refused rather than read.
  static constexpr qint64 maxInputBytes = qint64(64) << 20;
  static constexpr int maxGroupDepth = 1000;

  // The bytes of an RTF file, refusing one larger than maxInputBytes before it is read.
  static QCoro::Task<QByteArray> readFile(QString location);
  // The operation-list JSON text of a new rich-text document holding the file's text. Throws
  // LoadError, naming the fault, on input that cannot be read or holds too many lines.
  static QString getDocumentData(const QByteArray& rtf);
  // The script's text, checked as getDocumentData checks it; stops with a cancelled LoadError soon
  // after *cancel turns true.
  static QString textOf(const QByteArray& rtf, const std::atomic<bool>* cancel = nullptr);
  // One paragraph per line; everything outside ASCII as \uN? so the file is plain ASCII.
  static QString writeDocumentData(const QStringList& lines);

 private:
  static QString _getLines(const QByteArray& rtf, const std::atomic<bool>* cancel);
};
