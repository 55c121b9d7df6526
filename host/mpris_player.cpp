#include "mpris_player.h"

#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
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
  QString playbackStatus() const { return _player->playbackStatus(); }
  double one() const { return 1.0; }
  QVariantMap metadata() const {
    return {{QStringLiteral("mpris:trackid"),
             QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack")))}};
  }
  qlonglong position() const { return 0; }
  bool yes() const { return true; }
  bool no() const { return false; }
 public Q_SLOTS:
  void PlayPause() { _player->playPause(); }
  void Play() { _player->play(); }
  void Pause() { _player->pause(); }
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

namespace {
const QString busService = QStringLiteral("org.freedesktop.DBus");
const QString busPath = QStringLiteral("/org/freedesktop/DBus");
// RequestName: fail at once rather than wait in line for a name another copy holds.
constexpr uint doNotQueue = 4;
constexpr uint primaryOwner = 1;
constexpr uint alreadyOwner = 4;

QDBusMessage busCall(const QString& method, const QVariantList& arguments) {
  QDBusMessage message = QDBusMessage::createMethodCall(busService, busPath, busService, method);
  message.setArguments(arguments);
  return message;
}

// A second copy running at the same time takes a name of its own, as players do.
QString candidateName(int candidate) {
  const QString name = QString::fromLatin1(MprisPlayer::serviceName);
  return candidate == 0 ? name : name + QStringLiteral(".instance") + QString::number(QCoreApplication::applicationPid());
}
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
  _wanted = false;
  // A name still being asked for may yet be granted: it is given back all the same.
  if (_requesting) {
    _bus.send(busCall(QStringLiteral("ReleaseName"), {candidateName(0)}));
    _bus.send(busCall(QStringLiteral("ReleaseName"), {candidateName(1)}));
  }
  _release();
  if (_exported) _bus.unregisterObject(QString::fromLatin1(objectPath));
}

// The bus is asked and answers later: a slow or stalled bus never holds up the window.
void MprisPlayer::setActive(bool active) {
  if (!_exported) return;
  _wanted = active;
  if (!active) {
    _release();
    return;
  }
  if (_requesting || !_registeredName.isEmpty()) return;
  _request(0);
}

void MprisPlayer::_request(int candidate) {
  _requesting = true;
  const QString name = candidateName(candidate);
  auto* watcher = new QDBusPendingCallWatcher(
      _bus.asyncCall(busCall(QStringLiteral("RequestName"), {name, doNotQueue})), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, name, candidate] {
    watcher->deleteLater();
    const QDBusPendingReply<uint> reply = *watcher;
    const bool granted = !reply.isError() && (reply.value() == primaryOwner || reply.value() == alreadyOwner);
    if (!granted) {
      if (!reply.isError() && candidate == 0 && _wanted) return _request(1);
      _requesting = false;
      CoreLog::e(QStringLiteral("MprisPlayer: the name %1 was not granted: %2")
                     .arg(name, reply.isError() ? reply.error().message() : QString::number(reply.value())));
      return;
    }
    _requesting = false;
    _registeredName = name;
    // Stopped while the bus was answering.
    if (!_wanted) return _release();
    Q_EMIT registeredNameChanged(_registeredName);
  });
}

void MprisPlayer::_release() {
  if (_registeredName.isEmpty()) return;
  // No answer is awaited: the bus gives the name back in the order it was asked.
  _bus.send(busCall(QStringLiteral("ReleaseName"), {_registeredName}));
  _registeredName.clear();
  Q_EMIT registeredNameChanged(QString());
}

QString MprisPlayer::playbackStatus() const {
  if (!_paused) return QStringLiteral("Stopped");
  return *_paused ? QStringLiteral("Paused") : QStringLiteral("Playing");
}

void MprisPlayer::setPaused(std::optional<bool> paused) {
  if (_paused == paused) return;
  _paused = paused;
  _announceStatus();
}

void MprisPlayer::_announceStatus() {
  if (!_exported) return;
  QDBusMessage changed = QDBusMessage::createSignal(QString::fromLatin1(objectPath),
                                                    QStringLiteral("org.freedesktop.DBus.Properties"),
                                                    QStringLiteral("PropertiesChanged"));
  changed << QStringLiteral("org.mpris.MediaPlayer2.Player")
          << QVariantMap{{QStringLiteral("PlaybackStatus"), playbackStatus()}} << QStringList();
  _bus.send(changed);
}

void MprisPlayer::play() {
  if (!_paused || *_paused) _pressPlayPause(false);
}

void MprisPlayer::pause() {
  if (!_paused || !*_paused) _pressPlayPause(true);
}

void MprisPlayer::playPause() { _pressPlayPause(_paused ? !*_paused : false); }

void MprisPlayer::_pressPlayPause(bool nowPaused) {
  if (_registeredName.isEmpty() || !_handler) return;
  // A second command that arrives before the prompter has answered the first sees its outcome;
  // the prompter's own word, which follows every key, corrects it when the key does otherwise.
  if (_paused) setPaused(nowPaused);
  _handler(MediaKeyTap::playPause);
}

void MprisPlayer::press(int mediaKey) {
  if (!_registeredName.isEmpty() && _handler) _handler(mediaKey);
}

#include "mpris_player.moc"
