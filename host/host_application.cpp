#include "host_application.h"

#include <QEvent>

HostApplication::HostApplication(int& argc, char** argv) : AppApplication(argc, argv) {
  setQuitOnLastWindowClosed(true);
}

bool HostApplication::notify(QObject* receiver, QEvent* event) {
  // The application's own filters (the prompter's shortcut manager among them) were installed
  // later and would see a key first; a media key taken by the tap must not become a keyboard
  // command as well.
  const QEvent::Type type = event->type();
  const bool key = type == QEvent::KeyPress || type == QEvent::KeyRelease || type == QEvent::ShortcutOverride;
  if (key && _firstKeyFilter && _firstKeyFilter->eventFilter(receiver, event)) return true;
  return AppApplication::notify(receiver, event);
}
