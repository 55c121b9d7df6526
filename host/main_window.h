#pragma once
// The host's main window: created hidden with the application's own frame; App fills it. It opens
// the media-event channel and keeps the one media-key tap for its life.
#include <QMainWindow>
#include <memory>

class HostApplication;
class MediaEventHost;

class MainWindow : public QMainWindow {
  Q_OBJECT
 public:
  // desktopEntry: the name of the installed desktop entry, without ".desktop".
  MainWindow(HostApplication& application, const QString& desktopEntry, QWidget* parent = nullptr);
  ~MainWindow() override;

  MediaEventHost* mediaEvents() const { return _mediaEvents.get(); }
  // Reading media keys needs no permission here: granted, and nothing to ask.
  static bool isPermissionGranted(bool shouldAsk);

 private:
  std::unique_ptr<MediaEventHost> _mediaEvents;
};
