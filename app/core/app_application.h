#pragma once
// The application object: no exception ever crosses the Qt event loop.
#include <QApplication>
#include "app_export.h"

class APP_EXPORT AppApplication : public QApplication {
  Q_OBJECT
 public:
  AppApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};
