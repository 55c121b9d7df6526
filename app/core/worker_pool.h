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
