/*
 * Turns UTF-8 literal pairs into an ordered list plus a hash from each key to its list position,
 * which find reads.
 */
#include "translations/translation_table.h"

TranslationTable::TranslationTable(std::initializer_list<std::pair<const char*, const char*>> entries) {
  _entries.reserve(qsizetype(entries.size()));
  _index.reserve(qsizetype(entries.size()));
  for (const auto& [key, text] : entries) {
    Entry entry{QString::fromUtf8(key), QString::fromUtf8(text)};
    // The size before the append is the new entry's position; a later repeat is still listed in
    // entries() but never indexed.
    if (!_index.contains(entry.first)) _index.insert(entry.first, _entries.size());
    _entries.append(std::move(entry));
  }
}

const QString* TranslationTable::find(const QString& key) const {
  const auto it = _index.constFind(key);
  return it == _index.constEnd() ? nullptr : &_entries.at(*it).second;
}
