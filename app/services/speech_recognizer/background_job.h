#pragma once
// Runs a function on a worker pool and resumes the awaiting coroutine on its own thread with the
// function's result or exception, so slow engine and file work never holds the event loop.
#include <QFuture>
#include <QPromise>
#include <QThreadPool>
#include <exception>
#include <functional>
#include <memory>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

// The job's future, for callers that share one result among several waiters.
template <typename T>
QFuture<T> startInPool(QThreadPool* pool, std::function<T()> job) {
  auto promise = std::make_shared<QPromise<T>>();
  QFuture<T> future = promise->future();
  promise->start();
  pool->start([promise, job = std::move(job)]() {
    try {
      if constexpr (std::is_void_v<T>) job();
      else promise->addResult(job());
    } catch (...) {
      promise->setException(std::current_exception());
    }
    promise->finish();
  });
  return future;
}

template <typename T>
QCoro::Task<T> runInPool(QThreadPool* pool, std::function<T()> job) {
  QFuture<T> future = startInPool<T>(pool, std::move(job));
  if constexpr (std::is_void_v<T>) {
    co_await future;  // rethrows what the job threw
  } else {
    co_return co_await future;
  }
}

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
