/*
 * Holds loaded speech models keyed by cleaned folder path, each loaded once through startInPool
 * and handed back to the engine pool through releaseInPool when it leaves. load shares one future
 * between callers of the same path. dropUnder, move and clear remove entries, and a load that
 * finishes after its entry left gives its model straight to the pool.
 */
#include "services/speech_recognizer/speech_model_cache.h"

#include <QDir>
#include "services/speech_recognizer/background_job.h"
#include "vosk_bridge.h"

namespace {
QString cleanPath(const QString& path) { return QDir::cleanPath(path); }
// The added "/" keeps a folder from covering a sibling that merely shares its prefix, such as "en"
// and "en-us".
bool isUnder(const QString& path, const QString& folder) { return path == folder || path.startsWith(folder + QLatin1Char('/')); }
}  // namespace

struct SpeechModelCache::Entry {
  QString language;
  ModelPtr model;  // null while it loads
  QFuture<ModelPtr> loading;
};

SpeechModelCache::SpeechModelCache(QThreadPool* engine) : _engine(engine) {}

SpeechModelCache::~SpeechModelCache() { clear(); }

QCoro::Task<> SpeechModelCache::load(VoskBridge* bridge, QString path, QString language) {
  path = cleanPath(path);
  std::shared_ptr<Entry> entry = _entries.value(path);
  // An entry without a model is still loading; later callers await its future instead of starting
  // another load.
  if (entry && entry->model) co_return;
  if (!entry) {
    entry = std::make_shared<Entry>();
    entry->language = language;
    std::function<ModelPtr()> job = [bridge, path] { return bridge->createModel(path); };
    entry->loading = startInPool<ModelPtr>(_engine, std::move(job));
    _entries.insert(path, entry);
  }
  // The weak pointer expires with the cache, which must not be touched after the await once it
  // has.
  std::weak_ptr<char> alive = _alive;
  QFuture<ModelPtr> loading = entry->loading;
  bool failed = false;
  ModelPtr model;
  try {
    model = co_await loading;
  } catch (...) {
    failed = true;
  }
  // A language deleted or downloaded again while its model loaded has left the cache meanwhile.
  // With the cache gone, so is its engine thread: the model then goes here.
  if (alive.expired()) co_return;
  const bool current = _entries.value(path) == entry;
  // A failed entry is removed so that a later load can try again.
  if (current && failed) _entries.remove(path);
  else if (current) entry->model = model;
  else releaseInPool(_engine, std::move(model));
  if (failed) co_await loading;  // rethrows the engine's failure
}

SpeechModelCache::ModelPtr SpeechModelCache::model(const QString& path) const {
  const std::shared_ptr<Entry> entry = _entries.value(cleanPath(path));
  return entry ? entry->model : nullptr;
}

QString SpeechModelCache::language(const QString& path) const {
  const std::shared_ptr<Entry> entry = _entries.value(cleanPath(path));
  return entry ? entry->language : QString();
}

void SpeechModelCache::dropUnder(const QString& folder) {
  const QString root = cleanPath(folder);
  for (auto it = _entries.begin(); it != _entries.end();) {
    if (!isUnder(it.key(), root)) {
      ++it;
      continue;
    }
    _release(it.value());
    it = _entries.erase(it);
  }
}

void SpeechModelCache::move(const QString& from, const QString& to) {
  const std::shared_ptr<Entry> entry = _entries.take(cleanPath(from));
  // An entry still loading is taken out without release; its pending load then finds itself no
  // longer current and releases the model.
  if (!entry || !entry->model) return;
  dropUnder(to);
  _entries.insert(cleanPath(to), entry);
}

void SpeechModelCache::clear() {
  for (const std::shared_ptr<Entry>& entry : std::as_const(_entries)) _release(entry);
  _entries.clear();
}

void SpeechModelCache::_release(const std::shared_ptr<Entry>& entry) {
  releaseInPool(_engine, std::move(entry->model));
  // The reset leaves the entry's model null whatever the move left behind.
  entry->model.reset();
}
