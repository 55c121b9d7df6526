#include "core/app_application.h"

#include "core/async.h"
#include "app_main.h"
#include "globals/controllers/app_logger.h"

AppApplication::AppApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool AppApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    unhandledError(currentExceptionText(), AppLogger::currentStackTrace());
    return false;
  }
}
