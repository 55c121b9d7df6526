#pragma once
// What text from outside becomes when pasted into a script: the lines a script holds. Rich text
// keeps its character formats, but pictures and other objects are left out, a table comes apart
// into its cells, one line each, and every kind of line end becomes a line end of the script while
// control characters other than the tab go.
#include <QString>
#include <memory>
#include "app_export.h"

class QTextDocument;

class APP_EXPORT ScriptPaste {
 public:
  ScriptPaste() = delete;

  // Rich text from the clipboard as a document of script lines, ready to be inserted whole.
  static std::unique_ptr<QTextDocument> fromHtml(const QString& html, const QTextDocument* resources = nullptr);
  // The cells of every table of document, row by row, each on a line of its own in its own formats
  // (a table inside a cell comes apart the same way, without lines of its own around it).
  static void cutTablesIntoLines(QTextDocument& document);
  // Turns the document's other line ends (a line or paragraph separator, a lone CR, ...) into line
  // ends and drops its control characters other than the tab, as ImportFile::scriptText does.
  static void toScriptLines(QTextDocument& document);
};
