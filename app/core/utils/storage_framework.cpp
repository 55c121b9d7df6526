/*
 * Keeps one process-wide StorageFramework pointer, which setInstance stores without owning it.
 * instance returns that pointer, or a function-local UnavailableStorageFramework while none is
 * stored. That fallback throws std::runtime_error naming the URI from every call except
 * hasPersistedPermission, which answers false.
 */
#include "core/utils/storage_framework.h"

#include <stdexcept>

namespace {
// The pointer lives in a function-local static, so it is null until the first setInstance call.
StorageFramework*& installed() {
  static StorageFramework* storage = nullptr;
  return storage;
}

[[noreturn]] void unavailable(const QString& uri) {
  throw std::runtime_error("The storage framework is not available on this system: " + uri.toStdString());
}
}  // namespace

StorageFramework::~StorageFramework() = default;

StorageFramework& StorageFramework::instance() {
  if (installed()) return *installed();
  static UnavailableStorageFramework own;
  return own;
}

void StorageFramework::setInstance(StorageFramework* storage) { installed() = storage; }

QByteArray UnavailableStorageFramework::read(const QString& uri) { unavailable(uri); }
QString UnavailableStorageFramework::displayName(const QString& uri) { unavailable(uri); }
std::optional<StorageDocument> UnavailableStorageFramework::document(const QString& uri) { unavailable(uri); }
std::optional<QString> UnavailableStorageFramework::findInFolder(const QString& folderUri, const QString&) {
  unavailable(folderUri);
}
bool UnavailableStorageFramework::hasPersistedPermission(const QString&) { return false; }
bool UnavailableStorageFramework::write(const QString& uri, const QByteArray&) { unavailable(uri); }
std::optional<QString> UnavailableStorageFramework::create(const QString& folderUri, const QString&, const QString&,
                                                           const QByteArray&) {
  unavailable(folderUri);
}
