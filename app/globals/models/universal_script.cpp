#include "globals/models/universal_script.h"

#include <QTextDocument>
#include <QUuid>
#include <algorithm>
#include <limits>
#include <stdexcept>
#include "globals/models/properties.h"
#include "globals/models/rich_text_codec.h"
#include "globals/models/universal_document.h"

UniversalScript::UniversalScript(QString name_, std::shared_ptr<Properties> properties_,
                                 std::unique_ptr<QTextDocument> document, const std::optional<QString>& documentData)
    : id(QUuid::createUuid().toString(QUuid::WithoutBraces)), name(std::move(name_)), properties(std::move(properties_)) {
  if (document) {
    _document = std::move(document);
    _watchDocument();
    return;
  }
  if (documentData) {
    _operations = RichTextCodec::normalized(UniversalDocument::parseText(toStd(*documentData)));
  } else {
    // Every script read from a file starts here before its own operations replace these.
    static const Json empty = RichTextCodec::normalized(RichTextCodec::emptyOperations());
    _operations = empty;
  }
  _operationsCurrent = true;
}

UniversalScript::UniversalScript(QString name_, std::shared_ptr<Properties> properties_,
                                 std::unique_ptr<QTextDocument> document, Json operations)
    : UniversalScript(std::move(name_), std::move(properties_), std::move(document)) {
  _operations = std::move(operations);
  _operationsCurrent = true;
}

QTextDocument* UniversalScript::document() const {
  if (!_document) {
    _document = RichTextCodec::toDocument(_operations);
    _watchDocument();
    if (_closed) {
      _document->setUndoRedoEnabled(false);
      _document->blockSignals(true);
    }
  }
  return _document.get();
}

void UniversalScript::_watchDocument() const {
  // Any edit, of text or of formats, makes the kept operations stale; where it was tells how much
  // of them still holds. Qt tells each edit twice, where and then that: an edit told only the
  // second way has the operations written anew.
  QObject::connect(_document.get(), &QTextDocument::contentsChange, _document.get(),
                   [this](int position, int removed, int added) {
                     // A layout that takes the document on says so with the whole of it added, which no
                     // edit can (the last line's end is never added): nothing changed. Were it an edit
                     // after all, the second telling would follow and have everything written anew.
                     if (position == 0 && removed == 0 && added == _document->characterCount()) return;
                     _noteChange(position, removed, added);
                   });
  QObject::connect(_document.get(), &QTextDocument::contentsChanged, _document.get(), [this] {
    _operationsCurrent = false;
    if (_changeNoted) _changeNoted = false;
    else _changed = Changed{0, everything, 0};
  });
}

void UniversalScript::_noteChange(int position, int removed, int added) const {
  _changeNoted = true;
  if (_operationsCurrent || !_changed) {
    _operationsCurrent = false;
    _changed = Changed{position, position + added, added - removed};
    return;
  }
  Changed& c = *_changed;
  if (c.to == everything) return;
  // The range changed before, carried over this change, joined with the range this one changed.
  const int to = c.to <= position ? c.to : c.to >= position + removed ? c.to + added - removed : position + added;
  c.from = std::min(c.from, position);
  c.to = std::max(to, position + added);
  c.delta += added - removed;
}

UniversalScript::~UniversalScript() = default;

std::unique_ptr<UniversalScript> UniversalScript::read(const Json& json) {
  if (!json.is_object()) throw std::invalid_argument("a script must be an object");
  const auto name = json.find("name");
  if (name == json.end() || !name->is_string()) throw std::invalid_argument("\"name\" must be a text");
  const auto props = json.find("properties");
  if (props == json.end() || !props->is_object()) throw std::invalid_argument("\"properties\" must be an object");
  const auto ops = json.find("document");
  if (ops == json.end() || !ops->is_array()) throw std::invalid_argument("\"document\" must be an array");
  auto properties = Properties::fromJson(*props);
  auto script = std::make_unique<UniversalScript>(fromStd(name->get<std::string>()), std::move(properties));
  script->_operations = RichTextCodec::normalized(*ops);
  return script;
}

std::unique_ptr<UniversalScript> UniversalScript::fromJson(const Json& json) {
  try {
    return read(json);
  } catch (const std::exception& e) {
    throw std::invalid_argument(std::string("Invalid script: ") + e.what());
  }
}

Json UniversalScript::toJson() const {
  Json j = objectWithRoom(3);
  j["name"] = toStd(name);
  j["properties"] = properties ? properties->toJson() : Json(nullptr);
  j["document"] = operations();
  return j;
}

const Json& UniversalScript::operations() const {
  if (!_operationsCurrent) {
    std::optional<Json> spliced;
    if (_changed && _changed->to != everything)
      spliced = RichTextCodec::spliced(*_document, _operations, _changed->from, _changed->to, _changed->delta);
    _operations = spliced ? std::move(*spliced) : RichTextCodec::toOperations(*_document);
    _operationsCurrent = true;
    _changed.reset();
    _changeNoted = false;
  }
  return _operations;
}

void UniversalScript::close() {
  if (_closed) return;
  _closed = true;
  if (!_document) return;
  _document->setUndoRedoEnabled(false);
  _document->blockSignals(true);
}
