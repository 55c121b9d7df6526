#pragma once
// The media-key tap on Linux, from two sources: the media and volume keys that reach the focused
// window, and an MPRIS player on the session bus through which the desktop forwards its media keys.
#include <QDBusConnection>
#include <QObject>
#include <memory>
#include <optional>
#include "media_key_tap.h"

class MprisPlayer;

// The window's media keys while the tap runs; every other key passes on.
class FocusMediaKeys : public QObject {
  Q_OBJECT
 public:
  explicit FocusMediaKeys(MediaKeyTap::Handler handler, QObject* parent = nullptr);
  void setActive(bool active) { _active = active; }
  bool eventFilter(QObject* watched, QEvent* event) override;
  // The tap's key value of a Qt key; none for keys that are not media keys.
  static std::optional<int> keyValue(int qtKey);

 private:
  MediaKeyTap::Handler _handler;
  bool _active = false;
};

class LinuxMediaKeyTap : public MediaKeyTap {
 public:
  // Without a connected bus the MPRIS source is off and the window's keys still work.
  LinuxMediaKeyTap(Handler handler, QDBusConnection bus, const QString& identity, const QString& desktopEntry);
  ~LinuxMediaKeyTap() override;
  // Each start and stop forgets the prompter's pause until the next one tells it.
  void start() override;
  void stop() override;
  void setPaused(std::optional<bool> paused) override;

  FocusMediaKeys* focusKeys() const { return _focusKeys.get(); }
  MprisPlayer* player() const { return _player.get(); }

 private:
  std::unique_ptr<FocusMediaKeys> _focusKeys;
  std::unique_ptr<MprisPlayer> _player;
};
