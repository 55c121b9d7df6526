#pragma once
// The search of find and replace over a script's text: every line with its line feed (a line break
// inside a line reads as one too), a search holding line ends over the lines it spans, compared
// without regard to case in place (never on a lower-cased copy, whose length may differ), so that
// every offset points at its match in the document.
#include <QList>
#include <QString>
#include "app_export.h"

class QTextDocument;

class APP_EXPORT FindReplace {
 public:
  FindReplace() = delete;

  // Document offsets of every match, overlapping ones included, in document order. An embed
  // counts as one position and matches U+FFFC.
  static QList<int> search(const QTextDocument& document, const QString& text);
  // Whether the document still holds text at offset (a result may have gone stale after an edit).
  static bool matchesAt(const QTextDocument& document, int offset, const QString& text);
  // Puts replacement over the length positions at offset, in the format of the text it replaces.
  static void replaceAt(QTextDocument& document, int offset, int length, const QString& replacement);
  // Replaces every match of the text as it stands, once each, left to right (a match that overlaps
  // the one before it is skipped), as one undo step; answers how many were replaced. What a
  // replacement makes with the text around it is never replaced in turn.
  static int replaceAll(QTextDocument& document, const QString& text, const QString& replacement);
};
