/*
 * Sends every event through QApplication::notify and reports any exception a handler throws as an
 * unhandled error, returning false instead.
 */
#include "core/app_application.h"

#include "core/async.h"
#include "core/app_context.h"

AppApplication::AppApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool AppApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    reportUnhandledError(currentExceptionText(), currentStackTrace());
    return false;
  }
}
