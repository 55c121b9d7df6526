// The executable: the application object and the hidden main window with its media-key channel;
// everything else is in the App library.
#include <QDir>
#include <QStandardPaths>
#include <QStringList>
#include <cstdio>
#include "app_main.h"
#include "host_application.h"
#include "main_window.h"
#include "quit_signals.h"
#include "single_instance.h"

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

  // A second start on the same home brings the first copy's window forward, before it touches the
  // log or the settings.
  QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (runtime.isEmpty()) runtime = QDir::tempPath();
  SingleInstance instance(SingleInstance::keyFor(desktopEntry, QDir::homePath()), runtime);
  if (!instance.claim()) {
    const bool shown = instance.askRunningCopyToShow();
    std::fprintf(stderr, "%s is already running for this home folder%s\n", KESTRIVANE_DESKTOP_ID,
                 shown ? "; its window was brought forward" : ", but it did not answer");
    return 0;
  }

  MainWindow window(application, desktopEntry);
  QObject::connect(&instance, &SingleInstance::showRequested, &window, [&window] {
    window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    window.show();
    window.raise();
    window.activateWindow();
  });
  const QuitSignals quitSignals([](int signal) { appQuitWithoutAsking(QuitSignals::name(signal)); });
  return appMain(application, &window, arguments);
}
