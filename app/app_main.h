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

// Runs the start-up on the host's hidden window and then the event loop.
APP_EXPORT int appMain(AppApplication& application, QWidget* window, const QStringList& arguments);
