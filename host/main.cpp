// The executable: the application object and the hidden main window with its media-key channel;
// everything else is in the App library.
#include <QStringList>
#include "app_main.h"
#include "host_application.h"
#include "main_window.h"

// Each profile's executable is built with the name of its desktop entry.
#ifndef KESTRIVANE_DESKTOP_ID
#define KESTRIVANE_DESKTOP_ID "kestrivane"
#endif

int main(int argc, char** argv) {
  HostApplication application(argc, argv);
  const QString desktopEntry = QStringLiteral(KESTRIVANE_DESKTOP_ID);
  HostApplication::setDesktopFileName(desktopEntry);
  QStringList arguments = application.arguments();
  arguments.removeFirst();

  MainWindow window(application, desktopEntry);
  return appMain(application, &window, arguments);
}
