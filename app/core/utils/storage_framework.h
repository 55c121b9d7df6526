#pragma once
// Android's storage framework (documents and folders granted by the system picker), behind an
// interface; builds without it install the unavailable one, which refuses every call.
#include <QByteArray>
#include <QString>
#include <optional>
#include "app_export.h"

struct APP_EXPORT StorageDocument {
  QString uri;
  bool writable = false;
};

class APP_EXPORT StorageFramework {
 public:
  virtual ~StorageFramework();

  static StorageFramework& instance();
  // Not owned; null goes back to the build's own (unavailable on the desktop).
  static void setInstance(StorageFramework* storage);

  // Throw std::runtime_error when the document cannot be read.
  virtual QByteArray read(const QString& uri) = 0;
  virtual QString displayName(const QString& uri) = 0;
  // None when the framework does not know the document.
  virtual std::optional<StorageDocument> document(const QString& uri) = 0;
  // The document of that display name directly in the folder, or none.
  virtual std::optional<QString> findInFolder(const QString& folderUri, const QString& name) = 0;
  virtual bool hasPersistedPermission(const QString& folderUri) = 0;
  // Replace the document's content; false when the framework reports no success.
  virtual bool write(const QString& uri, const QByteArray& bytes) = 0;
  // The new document's URI, or none.
  virtual std::optional<QString> create(const QString& folderUri, const QString& name, const QString& mimeType,
                                        const QByteArray& bytes) = 0;
};

class APP_EXPORT UnavailableStorageFramework : public StorageFramework {
 public:
  QByteArray read(const QString& uri) override;
  QString displayName(const QString& uri) override;
  std::optional<StorageDocument> document(const QString& uri) override;
  std::optional<QString> findInFolder(const QString& folderUri, const QString& name) override;
  bool hasPersistedPermission(const QString& folderUri) override;
  bool write(const QString& uri, const QByteArray& bytes) override;
  std::optional<QString> create(const QString& folderUri, const QString& name, const QString& mimeType,
                                const QByteArray& bytes) override;
};
