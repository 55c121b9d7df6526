#pragma once
// The search of find and replace over a script's text: every line with its line feed, compared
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
  // Whether replacement holds text (without regard to case): searching again after each
  // replacement would then never run out of matches.
  static bool replacementRepeatsMatch(const QString& text, const QString& replacement);
  // Replaces every match of one left-to-right pass (a match that overlaps the one before it is
  // skipped) as one undo step; answers how many were replaced.
  static int replaceAllOnce(QTextDocument& document, const QString& text, const QString& replacement);
  // Left-to-right passes until a search finds nothing, all in one undo step; at most maxRounds
  // passes, since a replacement can keep making new matches with the text around it.
  static int replaceAllRepeated(QTextDocument& document, const QString& text, const QString& replacement,
                                int maxRounds = defaultMaxRounds);

  static constexpr int defaultMaxRounds = 1000;

 private:
  static int _replacePass(QTextDocument& document, const QString& text, const QString& replacement);
};
