/*
 * Keeps two process-wide handler slots, one for asynchronous errors and one for errors reaching
 * the event loop, each falling back to qWarning when empty. spawn wraps a task in a guarded
 * coroutine that reports whatever it throws.
 */
#include "core/async.h"

#include <exception>
#include <stdexcept>
#include "core/app_context.h"

namespace {
AsyncErrorHandler& handlerSlot() {
  static AsyncErrorHandler handler;
  return handler;
}
AsyncErrorHandler& unhandledSlot() {
  static AsyncErrorHandler handler;
  return handler;
}

QCoro::Task<> guarded(QCoro::Task<> task) {
  try {
    co_await std::move(task);
  } catch (...) {
    reportAsyncError(currentExceptionText(), currentStackTrace());
  }
}
}  // namespace

void setAsyncErrorHandler(AsyncErrorHandler handler) { handlerSlot() = std::move(handler); }

void reportAsyncError(const QString& error, const QString& stackTrace) {
  if (handlerSlot()) handlerSlot()(error, stackTrace);
  else qWarning("%s", qPrintable(error));
}

void setUnhandledErrorHandler(AsyncErrorHandler handler) { unhandledSlot() = std::move(handler); }

void reportUnhandledError(const QString& details, const QString& stackTrace) {
  if (unhandledSlot()) unhandledSlot()(details, stackTrace);
  else qWarning("%s", qPrintable(details));
}

// The guarded task is started and not awaited, so the caller goes on once it first suspends.
void spawn(QCoro::Task<> task) { guarded(std::move(task)); }

QCoro::Task<> delay(int ms) {
  QTimer timer;
  timer.setSingleShot(true);
  timer.start(ms);
  co_await timer;
}

QString currentExceptionText() {
  try {
    // Rethrows the exception in flight so the catches below can test its type; outside a catch
    // block this ends in std::terminate.
    throw;
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (const QString& s) {
    return s;
  } catch (...) {
    return QStringLiteral("unknown exception");
  }
}
