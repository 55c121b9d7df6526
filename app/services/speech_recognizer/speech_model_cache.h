#pragma once
// The speech models in memory, one per model folder, loaded once on the engine's thread. A model
// leaves the cache with its language (deleted, replaced or failing its check) and when the service
// closes; the engine frees it there, or later once the last recognizer over it has gone.
#include <QFuture>
#include <QHash>
#include <QString>
#include <memory>
#include <qcoro/qcorotask.h>

class QThreadPool;
class VoskBridge;
class VoskBridgeModel;

class SpeechModelCache {
 public:
  using ModelPtr = std::shared_ptr<const VoskBridgeModel>;
  explicit SpeechModelCache(QThreadPool* engine);
  ~SpeechModelCache();

  // Loads the model of path once; a second call while it loads shares that load. Throws the
  // engine's failure, and the path is then not loaded.
  QCoro::Task<> load(VoskBridge* bridge, QString path, QString language);
  // Null while it is not loaded.
  ModelPtr model(const QString& path) const;
  QString language(const QString& path) const;
  // Every model below folder (or of folder itself) leaves the cache.
  void dropUnder(const QString& folder);
  // The model loaded from one path now lies at another (the same files under a new name).
  void move(const QString& from, const QString& to);
  void clear();

 private:
  struct Entry;
  void _release(const std::shared_ptr<Entry>& entry);

  QThreadPool* _engine;
  QHash<QString, std::shared_ptr<Entry>> _entries;
  std::shared_ptr<char> _alive = std::make_shared<char>();
};
