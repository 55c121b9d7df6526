#include "mpris_player.h"

#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusError>
#include <QDBusObjectPath>
#include <QStringList>
#include <QVariantMap>
#include "core/app_context.h"

namespace {
// The player's identity for the desktop's media controls; it cannot quit or raise the window.
class RootAdaptor : public QDBusAbstractAdaptor {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
  Q_PROPERTY(bool CanQuit READ no)
  Q_PROPERTY(bool CanRaise READ no)
  Q_PROPERTY(bool HasTrackList READ no)
  Q_PROPERTY(QString Identity READ identity)
  Q_PROPERTY(QString DesktopEntry READ desktopEntry)
  Q_PROPERTY(QStringList SupportedUriSchemes READ none)
  Q_PROPERTY(QStringList SupportedMimeTypes READ none)
 public:
  explicit RootAdaptor(MprisPlayer* player) : QDBusAbstractAdaptor(player), _player(player) {}
  bool no() const { return false; }
  QString identity() const { return _player->identity(); }
  QString desktopEntry() const { return _player->desktopEntry(); }
  QStringList none() const { return {}; }
 public Q_SLOTS:
  void Raise() {}
  void Quit() {}

 private:
  MprisPlayer* _player;
};

// The transport: the five commands become key presses; there is nothing to seek or open.
class PlayerAdaptor : public QDBusAbstractAdaptor {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
  Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
  Q_PROPERTY(double Rate READ one)
  Q_PROPERTY(double MinimumRate READ one)
  Q_PROPERTY(double MaximumRate READ one)
  Q_PROPERTY(double Volume READ one)
  Q_PROPERTY(QVariantMap Metadata READ metadata)
  Q_PROPERTY(qlonglong Position READ position)
  Q_PROPERTY(bool CanGoNext READ yes)
  Q_PROPERTY(bool CanGoPrevious READ yes)
  Q_PROPERTY(bool CanPlay READ yes)
  Q_PROPERTY(bool CanPause READ yes)
  Q_PROPERTY(bool CanSeek READ no)
  Q_PROPERTY(bool CanControl READ yes)
 public:
  explicit PlayerAdaptor(MprisPlayer* player) : QDBusAbstractAdaptor(player), _player(player) {}
  // While the name is held the prompter is listening: "Playing" makes desktops pick this player.
  QString playbackStatus() const { return QStringLiteral("Playing"); }
  double one() const { return 1.0; }
  QVariantMap metadata() const {
    return {{QStringLiteral("mpris:trackid"),
             QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack")))}};
  }
  qlonglong position() const { return 0; }
  bool yes() const { return true; }
  bool no() const { return false; }
 public Q_SLOTS:
  // The prompter knows only play/pause, so play and pause toggle as well.
  void PlayPause() { _player->press(MediaKeyTap::playPause); }
  void Play() { _player->press(MediaKeyTap::playPause); }
  void Pause() { _player->press(MediaKeyTap::playPause); }
  void Next() { _player->press(MediaKeyTap::next); }
  void Previous() { _player->press(MediaKeyTap::previous); }
  void Stop() {}
  void Seek(qlonglong) {}
  void SetPosition(const QDBusObjectPath&, qlonglong) {}
  void OpenUri(const QString&) {}
 Q_SIGNALS:
  void Seeked(qlonglong position);

 private:
  MprisPlayer* _player;
};
}  // namespace

MprisPlayer::MprisPlayer(QDBusConnection bus, QString identity, QString desktopEntry, MediaKeyTap::Handler handler,
                         QObject* parent)
    : QObject(parent), _bus(std::move(bus)), _identity(std::move(identity)), _desktopEntry(std::move(desktopEntry)),
      _handler(std::move(handler)) {
  new RootAdaptor(this);
  new PlayerAdaptor(this);
  if (!_bus.isConnected()) {
    CoreLog::d(QStringLiteral("MprisPlayer: no session bus, media keys work only while the window has the focus"));
    return;
  }
  _exported = _bus.registerObject(QString::fromLatin1(objectPath), this);
  if (!_exported) CoreLog::e(QStringLiteral("MprisPlayer: ") + _bus.lastError().message());
}

MprisPlayer::~MprisPlayer() {
  setActive(false);
  if (_exported) _bus.unregisterObject(QString::fromLatin1(objectPath));
}

void MprisPlayer::setActive(bool active) {
  if (!_exported || active == !_registeredName.isEmpty()) return;
  if (!active) {
    _bus.unregisterService(_registeredName);
    _registeredName.clear();
    return;
  }
  // A second copy running at the same time takes a name of its own, as players do.
  const QString name = QString::fromLatin1(serviceName);
  const QString instance = name + QStringLiteral(".instance") + QString::number(QCoreApplication::applicationPid());
  for (const QString& candidate : {name, instance}) {
    if (_bus.registerService(candidate)) {
      _registeredName = candidate;
      return;
    }
  }
  CoreLog::e(QStringLiteral("MprisPlayer: ") + _bus.lastError().message());
}

void MprisPlayer::press(int mediaKey) {
  if (!_registeredName.isEmpty() && _handler) _handler(mediaKey);
}

#include "mpris_player.moc"
