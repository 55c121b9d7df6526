#pragma once
// The library's entry, the root view and the two hooks for errors nothing else caught.
#include <QStringList>
#include <QWidget>
#include "app_export.h"

class AppApplication;
class AppLogger;
class QStackedWidget;

// The root view: one stacked area where the navigator shows its pages, inside the screen-scaling layer.
class APP_EXPORT App : public QWidget {
  Q_OBJECT
 public:
  explicit App(QWidget* parent = nullptr);
  QStackedWidget* stack() const { return _stack; }

 private:
  QStackedWidget* _stack;
};

APP_EXPORT void unhandledAsyncError(const QString& error, const QString& stackTrace);
APP_EXPORT void unhandledError(const QString& details, const QString& stackTrace);
// Qt's critical and fatal messages become unhandled errors (logged and printed); the others keep
// going to the console as before.
APP_EXPORT void installQtMessageHandler();

// Ends the run as a quit would, without asking (a logout, a shutdown): settings still waiting are
// written and the log is closed. A document with unsaved changes cannot be asked about then, so the
// log says that it was not saved.
APP_EXPORT void appQuitWithoutAsking(const QString& reason);

// Runs the start-up on the host's hidden window and then the event loop; the log is closed after it.
APP_EXPORT int appMain(AppApplication& application, QWidget* window, const QStringList& arguments);
