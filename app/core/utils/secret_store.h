#pragma once
// Where secrets are kept (sign-in tokens): never in the clear, never under the string cipher.
// The desktop's secret store is preferred where one is reachable; otherwise an AES-256-GCM
// envelope in the settings store, under a key held in a separate owner-only file.
#include <QString>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include "app_export.h"

class KeyValueStore;

class APP_EXPORT SecretStore {
 public:
  virtual ~SecretStore();

  // None when nothing is stored, or what is stored can no longer be read (it is then ignored).
  virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
  // Throws std::runtime_error when the secret cannot be kept.
  virtual QCoro::Task<> write(QString key, QString secret) = 0;
  virtual QCoro::Task<> remove(QString key) = 0;

  // The desktop's secret store on the session bus where it answers, else the key-file envelope in
  // store. application tells this application's items apart from others' in the shared store.
  static std::unique_ptr<SecretStore> openDefault(KeyValueStore* store, const QString& keyFilePath,
                                                  const QString& application);
};

class SecretServiceStore;
class KeyFileSecretStore;

// Tries the secret service first and falls back to the key file; a secret written to the
// service is removed from the key-file envelope, and reads look in both places.
class APP_EXPORT PreferredSecretStore : public SecretStore {
 public:
  PreferredSecretStore(std::unique_ptr<SecretServiceStore> service, std::unique_ptr<KeyFileSecretStore> file);
  ~PreferredSecretStore() override;

  QCoro::Task<std::optional<QString>> read(QString key) override;
  QCoro::Task<> write(QString key, QString secret) override;
  QCoro::Task<> remove(QString key) override;

 private:
  std::unique_ptr<SecretServiceStore> _service;
  std::unique_ptr<KeyFileSecretStore> _file;
};
