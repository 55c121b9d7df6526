// The executable: the application object, the hidden main window and the host channels;
// everything else is in the App library.
#include <QStringList>
#include "app_main.h"
#include "core/app_application.h"
#include "main_window.h"
#include "media_keys.h"

int main(int argc, char** argv) {
  AppApplication application(argc, argv);
  QStringList arguments = application.arguments();
  arguments.removeFirst();

  MainWindow window;
  MediaKeys mediaKeys;
  application.installEventFilter(&mediaKeys);
  return appMain(application, &window, arguments);
}
