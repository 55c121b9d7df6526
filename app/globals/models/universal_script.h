#pragma once
// One script of a document: its tab name, its "Script" level of the display properties and its
// rich-text content, with the JSON form {"name", "properties", "document"}.
#include <QString>
#include <limits>
#include <memory>
#include <optional>
#include "app_export.h"
#include "core/json_util.h"

class Properties;
class QTextDocument;

class APP_EXPORT UniversalScript {
 public:
  // The content is document when given, else decoded from documentData (JSON text of an operation
  // list; throws std::invalid_argument when refused), else one empty line.
  UniversalScript(QString name, std::shared_ptr<Properties> properties, std::unique_ptr<QTextDocument> document = nullptr,
                  const std::optional<QString>& documentData = std::nullopt);
  // Content made ahead of time (an import, on a worker): document is what operations give, and
  // operations what document gives back, so neither has to be worked out again.
  UniversalScript(QString name, std::shared_ptr<Properties> properties, std::unique_ptr<QTextDocument> document,
                  Json operations);
  ~UniversalScript();
  UniversalScript(const UniversalScript&) = delete;
  UniversalScript& operator=(const UniversalScript&) = delete;

  // Throws std::invalid_argument ("Invalid script: ...") on the first field of the wrong type.
  static std::unique_ptr<UniversalScript> fromJson(const Json& json);
  Json toJson() const;
  // The operation list the content gives now, as toJson() writes it under "document".
  const Json& operations() const;

  // Ends the content's change notifications and drops its undo history; the script is not used afterwards.
  void close();
  bool isClosed() const { return _closed; }

  // UUID v4 made at construction; never stored, so every read gives a new one.
  const QString id;
  QString name;
  std::shared_ptr<Properties> properties;
  // The rich-text content, made from the stored operations when first asked for: reading and
  // writing a document whose scripts nobody opens never pays the text component's cost per line.
  QTextDocument* document() const;
  // The content when it has been made, else none (and nothing is made).
  QTextDocument* loadedDocument() const { return _document.get(); }

 private:
  friend class UniversalDocument;
  // As fromJson, with the bare reason in the error.
  static std::unique_ptr<UniversalScript> read(const Json& json);

  void _watchDocument() const;
  void _noteChange(int position, int removed, int added) const;

  // Either the document, or the operations it would give, or both while the document is unchanged.
  mutable std::unique_ptr<QTextDocument> _document;
  mutable Json _operations;
  mutable bool _operationsCurrent = false;
  // Since the operations were last current: positions [from, to) of the document are new and it is
  // delta longer, so that a save after an edit rewrites the edited lines only.
  struct Changed {
    int from, to, delta;
  };
  static constexpr int everything = std::numeric_limits<int>::max();  // as to: no range known
  mutable std::optional<Changed> _changed;
  mutable bool _changeNoted = false;
  bool _closed = false;
};
