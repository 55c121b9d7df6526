#pragma once
// A media player on the session bus (MPRIS) whose transport commands are media-key presses:
// desktops send their play, pause, next and previous keys to it, whichever window has the focus.
#include <QDBusConnection>
#include <QObject>
#include <QString>
#include "media_key_tap.h"

class MprisPlayer : public QObject {
  Q_OBJECT
 public:
  static constexpr const char* serviceName = "org.mpris.MediaPlayer2.kestrivane";
  static constexpr const char* objectPath = "/org/mpris/MediaPlayer2";

  MprisPlayer(QDBusConnection bus, QString identity, QString desktopEntry, MediaKeyTap::Handler handler,
              QObject* parent = nullptr);
  ~MprisPlayer() override;

  // Takes the player's name on the bus, or gives it back; nothing happens without a bus.
  void setActive(bool active);
  // The name held on the bus; empty while inactive or without a bus.
  QString registeredName() const { return _registeredName; }

  const QString& identity() const { return _identity; }
  const QString& desktopEntry() const { return _desktopEntry; }
  void press(int mediaKey);

 private:
  QDBusConnection _bus;
  QString _identity;
  QString _desktopEntry;
  MediaKeyTap::Handler _handler;
  bool _exported = false;
  QString _registeredName;
};
