#pragma once
// A media player on the session bus (MPRIS) whose transport commands are media-key presses:
// desktops send their play, pause, next and previous keys to it, whichever window has the focus.
#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <optional>
#include "media_key_tap.h"

class MprisPlayer : public QObject {
  Q_OBJECT
 public:
  static constexpr const char* serviceName = "org.mpris.MediaPlayer2.kestrivane";
  static constexpr const char* objectPath = "/org/mpris/MediaPlayer2";

  MprisPlayer(QDBusConnection bus, QString identity, QString desktopEntry, MediaKeyTap::Handler handler,
              QObject* parent = nullptr);
  ~MprisPlayer() override;

  // Asks for the player's name on the bus, or gives it back, without waiting for the bus;
  // nothing happens without a bus.
  void setActive(bool active);
  // The name held on the bus; empty until the bus has granted one, and while inactive.
  QString registeredName() const { return _registeredName; }

  const QString& identity() const { return _identity; }
  const QString& desktopEntry() const { return _desktopEntry; }

  // Whether the prompter is paused; none while no prompter tells (the assignment sheet listens,
  // say), when play and pause each press the key as the toggle does.
  void setPaused(std::optional<bool> paused);
  std::optional<bool> paused() const { return _paused; }
  // "Playing", "Paused", or "Stopped" while no prompter tells.
  QString playbackStatus() const;

  // The transport's commands. The prompter knows one play/pause key, so play presses it only
  // when paused and pause only when playing.
  void play();
  void pause();
  void playPause();
  void press(int mediaKey);

 Q_SIGNALS:
  // The name the bus granted or took back; empty once none is held.
  void registeredNameChanged(const QString& name);

 private:
  void _request(int candidate);
  void _release();
  // The status is what the press will make of it until the prompter says otherwise.
  void _pressPlayPause(bool nowPaused);
  void _announceStatus();

  QDBusConnection _bus;
  QString _identity;
  QString _desktopEntry;
  MediaKeyTap::Handler _handler;
  bool _exported = false;
  bool _wanted = false;
  bool _requesting = false;
  QString _registeredName;
  std::optional<bool> _paused;
};
