#pragma once
// Coroutine helpers: guarded fire-and-forget entries and delays bound to a context object.
//
// A co_await never stands in an if's condition: GCC 12 miscompiles `if (!co_await f()) co_return;`.
// When f finishes at once, the frame of the coroutine that awaits it is never freed, and with it
// the arguments and locals it holds; a small program of that shape even crashed when f finished
// later. The value is awaited into a named variable first and the if tests that.
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>
#include "app_export.h"

// Where uncaught asynchronous errors go (set by the start-up to the logging hook).
using AsyncErrorHandler = std::function<void(const QString& error, const QString& stackTrace)>;
APP_EXPORT void setAsyncErrorHandler(AsyncErrorHandler handler);
APP_EXPORT void reportAsyncError(const QString& error, const QString& stackTrace);
// Where errors that reach the event loop go (set by the start-up to the other logging hook).
APP_EXPORT void setUnhandledErrorHandler(AsyncErrorHandler handler);
APP_EXPORT void reportUnhandledError(const QString& details, const QString& stackTrace);

// Starts a coroutine whose exceptions are reported instead of escaping into the event loop.
APP_EXPORT void spawn(QCoro::Task<> task);

// Waits ms milliseconds on the event loop.
APP_EXPORT QCoro::Task<> delay(int ms);

// Text of the exception currently being handled (inside a catch block).
APP_EXPORT QString currentExceptionText();
