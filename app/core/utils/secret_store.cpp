/*
 * Builds the default store, which pairs the session-bus Secret Service with the key-file envelope,
 * and routes each operation between the two. Reads take the service's answer first and fall back
 * to the key file. Writes and removals use the service only when isReachable says so, and every
 * path through them ends by writing to or removing from the key file, so a secret never stays in
 * both places.
 */
#include "core/utils/secret_store.h"

#include "core/app_context.h"
#include "core/utils/key_file_secret_store.h"
#include "core/utils/secret_service_store.h"

SecretStore::~SecretStore() = default;

std::unique_ptr<SecretStore> SecretStore::openDefault(KeyValueStore* store, const QString& keyFilePath,
                                                      const QString& application) {
  return std::make_unique<PreferredSecretStore>(std::make_unique<SecretServiceStore>(QDBusConnection::sessionBus(), application),
                                                std::make_unique<KeyFileSecretStore>(store, keyFilePath));
}

PreferredSecretStore::PreferredSecretStore(std::unique_ptr<SecretServiceStore> service,
                                           std::unique_ptr<KeyFileSecretStore> file)
    : _service(std::move(service)), _file(std::move(file)) {}

PreferredSecretStore::~PreferredSecretStore() = default;

QCoro::Task<std::optional<QString>> PreferredSecretStore::read(QString key) {
  if (_service) {
    std::optional<QString> secret = co_await _service->read(key);
    // No answer from the service falls through to the key file, which holds secrets written while
    // the service was unreachable or refused.
    if (secret) co_return secret;
  }
  co_return co_await _file->read(key);
}

QCoro::Task<> PreferredSecretStore::write(QString key, QString secret) {
  bool reachable = false;
  if (_service) reachable = co_await _service->isReachable();
  if (reachable) {
    try {
      co_await _service->write(key, secret);
      // Once the service holds the secret, the older key-file copy is dropped.
      co_await _file->remove(key);
      co_return;
    } catch (const std::exception& error) {
      // A refusal, a needed prompt included, is logged and the key file takes the secret instead,
      // so write throws only when the key file fails.
      CoreLog::e(QStringLiteral("PreferredSecretStore.write(%1): the secret service refused (%2); the key file keeps it")
                     .arg(key, QString::fromUtf8(error.what())));
    }
  }
  co_await _file->write(key, secret);
}

QCoro::Task<> PreferredSecretStore::remove(QString key) {
  bool reachable = false;
  if (_service) reachable = co_await _service->isReachable();
  if (reachable) {
    try {
      co_await _service->remove(key);
    } catch (const std::exception& error) {
      CoreLog::e(QStringLiteral("PreferredSecretStore.remove(%1): %2").arg(key, QString::fromUtf8(error.what())));
    }
  }
  // Removed from the key file in every case, since an earlier write may have left the secret
  // there.
  co_await _file->remove(key);
}
