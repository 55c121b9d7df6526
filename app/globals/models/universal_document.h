#pragma once
// A document: its "Document" level of the display properties and its scripts in tab order. Its JSON
// text is the native ".kvnd" file, the prompter's document argument and what peers exchange.
#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include "app_export.h"
#include "core/json_util.h"

class Properties;
class QTextDocument;
class UniversalScript;

class APP_EXPORT UniversalDocument {
 public:
  explicit UniversalDocument(std::shared_ptr<Properties> properties);
  ~UniversalDocument();
  UniversalDocument(const UniversalDocument&) = delete;
  UniversalDocument& operator=(const UniversalDocument&) = delete;

  // No scripts, no active script, a "Document" level over parent (the application's live level).
  static std::unique_ptr<UniversalDocument> empty(std::shared_ptr<Properties> parent);

  // Appends a script over this document's level; an empty or missing name takes generateScriptName().
  // Throws std::invalid_argument, adding nothing, when documentData is refused.
  std::shared_ptr<UniversalScript> addScript(const std::optional<QString>& documentData = std::nullopt,
                                             const std::optional<QString>& name = std::nullopt);
  // The same with content made ahead of time (see UniversalScript).
  std::shared_ptr<UniversalScript> addScript(std::unique_ptr<QTextDocument> document, Json operations,
                                             const std::optional<QString>& name = std::nullopt);
  // "MyScript" + (scripts whose name begins with "MyScript") + 1; clashes are allowed.
  QString generateScriptName() const;
  // Closes the script's content, then removes it; throws std::out_of_range for a bad index.
  void removeScript(int index);
  void close();
  // Links the levels as empty() and addScript() do: every script inherits from this document's
  // level, and the document from parent when one is given. A file read back carries copies of the
  // levels above each one; once linked, an edit of the document's level reaches its scripts.
  void linkLevels(std::shared_ptr<Properties> parent);

  Json toJson() const;
  // Compact UTF-8 JSON without byte-order mark: the file content and the text sent to peers.
  QByteArray toText() const;

  // Read into new objects and returned only when complete. Throws std::invalid_argument
  // ("Invalid document: ...") on the first fault; an out-of-range active index is clamped.
  static std::unique_ptr<UniversalDocument> fromJson(const Json& json);
  // What a script's level inherits from as read. copies: its own copy of the levels above it, as
  // the text carries them. document: the document's own level wherever the script's copy of it is
  // the same text (any other copy stays a copy), for a reader that links the levels next.
  enum class ScriptParents { copies, document };
  static std::unique_ptr<UniversalDocument> fromText(const QByteArray& utf8, ScriptParents parents = ScriptParents::copies);
  static std::unique_ptr<UniversalDocument> fromText(const QString& text, ScriptParents parents = ScriptParents::copies);
  // Parses outside JSON text with a bound on nesting; throws std::invalid_argument.
  static Json parseText(const std::string& utf8);

  static constexpr int maxNesting = 64;
  static constexpr std::size_t maxMembers = 10'000;

  std::shared_ptr<Properties> properties;
  std::vector<std::shared_ptr<UniversalScript>> scripts;
  std::optional<int> activeScriptIndex;

 private:
  // The text in the shape toText() gives it, read with each script's copy of the document's level
  // compared instead of read (the script inherits from the document's level itself); none for a
  // text of any other shape or with any fault, which the full reading then reports.
  static std::unique_ptr<UniversalDocument> _fromWrittenText(std::string_view utf8, ScriptParents parents);
  static std::optional<int> _clampedIndex(const Json& value, size_t scriptCount);
};
