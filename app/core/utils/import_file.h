#pragma once
// Shared by the imports: reading the file with a ceiling on its size, so that a huge file is refused
// before it is read into memory, the ceiling on the lines a script can hold, and the one-insert
// document that every import becomes.
#include <QByteArray>
#include <QString>
#include <qcoro/qcorotask.h>
#include "app_export.h"

class APP_EXPORT ImportFile {
 public:
  ImportFile() = delete;

  // More lines than this make a script nobody can edit or read: an import of more is refused.
  static constexpr qint64 maxLines = 1'000'000;

  // The file's bytes; throws LoadError for a file larger than maxBytes or one that cannot be read.
  static QCoro::Task<QByteArray> read(QString location, qint64 maxBytes);
  // The same, synchronous, for work off the UI thread.
  static QByteArray readNow(const QString& location, qint64 maxBytes);
  // Text as a script holds it, whatever wrote it: every line end (CR LF, a lone CR, a line or
  // paragraph separator, a next-line or vertical-tab character) becomes a line feed, and control
  // characters other than the tab are dropped. Readers and paste both go through it.
  static QString scriptText(QString text);
  // Lines as the script will hold them: each of the line ends scriptText turns into a line feed ends one.
  static qint64 lineCount(const QString& text);
  // What scriptText makes of one character: a line end other than the line feed itself (a CR is
  // one unless a line feed follows it), or a control it drops.
  static bool isOtherLineEnd(char16_t c) { return c == '\r' || c == 0x2028 || c == 0x2029 || c == 0x85 || c == 0x0B; }
  static bool isDroppedControl(char16_t c) {
    return (c < 0x20 && c != '\t' && c != '\n' && !isOtherLineEnd(c)) || c == 0x7F;
  }
  // The character a byte of the symbol font stands for; 0 where it has none known here.
  static char16_t symbolFontCharacter(unsigned char byte);
  // Throws LoadError when lines is over maxLines.
  static void checkLineCount(qint64 lines);
  // The operation-list JSON text of a new rich-text document holding text: [{"insert": text + "\n"}].
  static QString documentData(const QString& text);
};
