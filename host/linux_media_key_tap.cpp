/*
 * Both sources are given the same handler, so a press reaches it as one key value whichever way it
 * came. FocusMediaKeys sees the keys that reach the window, and the MPRIS player receives those
 * the desktop forwards. start and stop switch both sources together and reset the player's pause
 * to unknown.
 */
#include "linux_media_key_tap.h"

#include <QKeyEvent>
#include "mpris_player.h"

FocusMediaKeys::FocusMediaKeys(MediaKeyTap::Handler handler, QObject* parent)
    : QObject(parent), _handler(std::move(handler)) {}

std::optional<int> FocusMediaKeys::keyValue(int qtKey) {
  switch (qtKey) {
    case Qt::Key_MediaPlay:
    case Qt::Key_MediaPause:
    // Play, pause and the toggle all map to one value, so the handler cannot tell them apart.
    case Qt::Key_MediaTogglePlayPause: return MediaKeyTap::playPause;
    case Qt::Key_MediaPrevious: return MediaKeyTap::previous;
    case Qt::Key_MediaNext: return MediaKeyTap::next;
    case Qt::Key_VolumeUp: return MediaKeyTap::volumeUp;
    case Qt::Key_VolumeDown: return MediaKeyTap::volumeDown;
    default: return std::nullopt;
  }
}

bool FocusMediaKeys::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  // Keys are left alone while inactive, and events that are not key events always pass to the base
  // filter untouched.
  if (!_active || (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride))
    return QObject::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  const std::optional<int> value = keyValue(key->key());
  // A key with no tap value, such as a letter, continues its normal delivery.
  if (!value) return QObject::eventFilter(watched, event);
  // The whole key is taken: its override, its release and the repeats of a held key; one press, one event.
  event->accept();
  // Releases, overrides and auto-repeats are swallowed without calling the handler; an empty
  // handler still takes the key.
  if (type == QEvent::KeyPress && !key->isAutoRepeat() && _handler) _handler(*value);
  return true;
}

LinuxMediaKeyTap::LinuxMediaKeyTap(Handler handler, QDBusConnection bus, const QString& identity,
                                   const QString& desktopEntry)
    : _focusKeys(std::make_unique<FocusMediaKeys>(handler)),
      _player(std::make_unique<MprisPlayer>(std::move(bus), identity, desktopEntry, handler)) {}

LinuxMediaKeyTap::~LinuxMediaKeyTap() = default;

void LinuxMediaKeyTap::start() {
  _focusKeys->setActive(true);
  // The pause is reset before the player is activated here, and after it is deactivated in stop.
  _player->setPaused(std::nullopt);
  _player->setActive(true);
}

void LinuxMediaKeyTap::stop() {
  _focusKeys->setActive(false);
  _player->setActive(false);
  _player->setPaused(std::nullopt);
}

void LinuxMediaKeyTap::setPaused(std::optional<bool> paused) { _player->setPaused(paused); }
