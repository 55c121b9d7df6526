#pragma once
// Secrets in the freedesktop Secret Service (the desktop's keyring) over D-Bus. It never asks the
// user: a missing or locked default collection counts as unreachable, so callers fall back.
#include <QDBusConnection>
#include <QString>
#include "app_export.h"
#include "core/utils/secret_store.h"

class APP_EXPORT SecretServiceStore : public SecretStore {
 public:
  static constexpr int callTimeoutMs = 5000;

  SecretServiceStore(QDBusConnection bus, QString application);

  // Whether the service answers with an unlocked default collection.
  QCoro::Task<bool> isReachable();

  // read answers none when unreachable; write and remove throw std::runtime_error then.
  QCoro::Task<std::optional<QString>> read(QString key) override;
  QCoro::Task<> write(QString key, QString secret) override;
  QCoro::Task<> remove(QString key) override;

  // The attributes that find this application's item for a key.
  QMap<QString, QString> attributes(const QString& key) const;

 private:
  QDBusConnection _bus;
  QString _application;
};
