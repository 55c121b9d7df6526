/*
 * Serves file bytes from one process-wide cache keyed by path: a path is read from disk on its
 * first request and from memory after that. One mutex guards the cache for all callers, and clear
 * empties it so that the next request reads the file again.
 */
#include "core/utils/misc_helper_assets.h"

#include <QFile>
#include <QMutexLocker>
#include <stdexcept>

MiscHelperAssets& MiscHelperAssets::instance() {
  static MiscHelperAssets assets;
  return assets;
}

QByteArray MiscHelperAssets::bytes(const QString& path) {
  {
    // The lock is released before the file is read, so a slow read does not hold up other callers;
    // two callers that miss together both read the file, and the later insert wins.
    QMutexLocker lock(&_mutex);
    auto it = _cache.constFind(path);
    if (it != _cache.constEnd()) return *it;
  }
  QFile file(path);
  // A failed open is never cached, so the next call tries the file again.
  if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("Unable to load asset: " + path.toStdString());
  QByteArray data = file.readAll();
  QMutexLocker lock(&_mutex);
  _cache.insert(path, data);
  return data;
}

bool MiscHelperAssets::isCached(const QString& path) const {
  QMutexLocker lock(&_mutex);
  return _cache.contains(path);
}

void MiscHelperAssets::clear() {
  QMutexLocker lock(&_mutex);
  _cache.clear();
}
