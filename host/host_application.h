#pragma once
// The application object of the executable: it quits when its last window closes, and lets one
// filter see key events before any of the application's own filters and widgets do.
#include <QPointer>
#include "core/app_application.h"

class HostApplication : public AppApplication {
  Q_OBJECT
 public:
  HostApplication(int& argc, char** argv);

  // filter->eventFilter(receiver, event) runs first for every key event; true ends its delivery.
  void setFirstKeyFilter(QObject* filter) { _firstKeyFilter = filter; }
  bool notify(QObject* receiver, QEvent* event) override;

 private:
  QPointer<QObject> _firstKeyFilter;
};
