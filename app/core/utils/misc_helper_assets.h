#pragma once
// The compiled-in assets, each file read once and then served from memory.
#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QString>
#include "app_export.h"

class APP_EXPORT MiscHelperAssets {
 public:
  static inline const QString dataFolder = QStringLiteral(":/lib/app/assets/data/");
  static inline const QString imagesFolder = QStringLiteral(":/lib/app/assets/images/");

  static MiscHelperAssets& instance();

  // The bytes of a file (any path QFile opens); throws std::runtime_error when it cannot be read.
  QByteArray bytes(const QString& path);
  bool isCached(const QString& path) const;
  void clear();

 private:
  mutable QMutex _mutex;
  QHash<QString, QByteArray> _cache;
};
