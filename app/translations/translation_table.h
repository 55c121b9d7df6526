#pragma once
// One language's texts: key/text pairs kept in their given order, with an index for lookup.
#include <QHash>
#include <QList>
#include <QString>
#include <initializer_list>
#include <utility>
#include "app_export.h"

class APP_EXPORT TranslationTable {
 public:
  using Entry = std::pair<QString, QString>;

  // The literals are UTF-8; a repeated key keeps its first text.
  TranslationTable(std::initializer_list<std::pair<const char*, const char*>> entries);

  // The text of key, or nullptr when this table does not hold it. Keys match exactly.
  const QString* find(const QString& key) const;
  bool contains(const QString& key) const { return _index.contains(key); }

  const QList<Entry>& entries() const { return _entries; }
  qsizetype size() const { return _entries.size(); }
  // Number of distinct keys; equals size() unless a key was repeated.
  qsizetype distinctKeys() const { return _index.size(); }

 private:
  QList<Entry> _entries;
  QHash<QString, qsizetype> _index;
};
