/*
 * The constructor makes the window frameless and opaque and gives MediaEventHost a factory for
 * LinuxMediaKeyTap on the session bus. Each tap it builds becomes the application's first key
 * filter.
 */
#include "main_window.h"

#include <QDBusConnection>
#include "core/app_context.h"
#include "host_application.h"
#include "linux_media_key_tap.h"
#include "media_event_host.h"

MainWindow::MainWindow(HostApplication& application, const QString& desktopEntry, QWidget* parent) : QMainWindow(parent) {
  // The application draws its own title bar and window buttons.
  setWindowFlag(Qt::FramelessWindowHint, true);
  setAttribute(Qt::WA_TranslucentBackground, false);

  auto makeTap = [&application, desktopEntry](MediaKeyTap::Handler handler) -> std::unique_ptr<MediaKeyTap> {
    // An empty application title falls back to a fixed player identity.
    const QString title = AppContext::current().appTitle();
    auto tap = std::make_unique<LinuxMediaKeyTap>(handler, QDBusConnection::sessionBus(),
                                                  title.isEmpty() ? QStringLiteral("Kestrivane") : title,
                                                  desktopEntry);
    // HostApplication holds the filter only as a QPointer; the tap owns it.
    application.setFirstKeyFilter(tap->focusKeys());
    return tap;
  };
  _mediaEvents = std::make_unique<MediaEventHost>(&MainWindow::isPermissionGranted, makeTap);
}

MainWindow::~MainWindow() = default;

// Always grants, whatever shouldAsk is.
bool MainWindow::isPermissionGranted(bool) { return true; }
