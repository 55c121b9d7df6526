#pragma once
// The speech engine's own worker: slow engine work never holds the event loop.
#include <QThreadPool>
#include <functional>
#include <qcoro/qcorotask.h>
#include "core/worker_pool.h"

// Lets go of an engine object (a model, a recognizer) on the pool, so that the engine frees it
// there when this was the last hold, never on the event loop.
template <typename T>
void releaseInPool(QThreadPool* pool, std::shared_ptr<T> object) {
  if (object) pool->start([object = std::move(object)]() mutable { object.reset(); });
}

// The speech engine's own thread: one at a time and in order, since a recognizer may only be used
// by one thread and its chunks must arrive in sequence. File work of the voice languages runs here
// as well, so a large model never holds the event loop.
class SpeechEngineThread {
 public:
  SpeechEngineThread() {
    _pool.setMaxThreadCount(1);
    _pool.setExpiryTimeout(-1);
    _pool.setObjectName(QStringLiteral("speech-engine"));
  }
  ~SpeechEngineThread() { _pool.waitForDone(); }
  template <typename T>
  QCoro::Task<T> run(std::function<T()> job) {
    return runInPool<T>(&_pool, std::move(job));
  }
  QThreadPool* pool() { return &_pool; }

 private:
  QThreadPool _pool;
};
