#pragma once
// Secrets as AES-256-GCM envelopes (random 96-bit nonce, the store key as associated data) in a
// key-value store; the 256-bit key lives in its own file, readable by the owner alone.
#include <QByteArray>
#include <QString>
#include "app_export.h"
#include "core/utils/secret_store.h"

class APP_EXPORT KeyFileSecretStore : public SecretStore {
 public:
  static constexpr int keyBytes = 32;
  static constexpr int nonceBytes = 12;
  static constexpr int tagBytes = 16;

  // store is not owned. The key file (and its folder) is made on the first write.
  KeyFileSecretStore(KeyValueStore* store, QString keyFilePath);

  QCoro::Task<std::optional<QString>> read(QString key) override;
  QCoro::Task<> write(QString key, QString secret) override;
  QCoro::Task<> remove(QString key) override;

  const QString& keyFilePath() const { return _keyFilePath; }

  // The envelope as Base64 of nonce, cipher text and tag; open throws std::runtime_error for a
  // text that was not sealed with this key and associated data.
  static QString seal(const QByteArray& plain, const QByteArray& key, const QByteArray& associated);
  static QByteArray open(const QString& envelope, const QByteArray& key, const QByteArray& associated);

 private:
  // The key, made when create is set and there is none; empty when there is none.
  QByteArray _key(bool create) const;

  KeyValueStore* _store;
  QString _keyFilePath;
};
