#pragma once
// The licences of what the application ships (the offered fonts), each read when first asked for.
#include <QList>
#include <QString>
#include <functional>
#include "app_export.h"

struct APP_EXPORT LicenceEntry {
  QString packageName;
  std::function<QString()> text;
};

class APP_EXPORT LicenceRegistry {
 public:
  static LicenceRegistry& instance();
  void add(LicenceEntry entry) { _entries.append(std::move(entry)); }
  const QList<LicenceEntry>& entries() const { return _entries; }
  void clear() { _entries.clear(); }

 private:
  QList<LicenceEntry> _entries;
};
