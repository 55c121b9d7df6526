/*
 * The constructor registers handleMethodCall as the host-side handler of one named channel, and
 * the destructor removes it and stops the tap. Calls are dispatched by method name, and
 * startListening checks the permission, builds the tap on first use and starts it. The tap's
 * presses go to handle, which maps a key value to an event name and posts an "onMediaEvent" call
 * back over the channel.
 */
#include "media_event_host.h"

#include <QVariantMap>
#include "core/app_context.h"
#include "core/method_channel.h"

namespace {
const QString channelName = QStringLiteral("kestrivane/media_event_service");
// A MethodChannel is built on each use, every one with the same name and side.
MethodChannel channel() { return MethodChannel(channelName, MethodChannel::Side::host); }
}  // namespace

MediaEventHost::MediaEventHost(PermissionCheck permission, TapFactory tapFactory, QObject* parent)
    : QObject(parent), _permission(std::move(permission)), _tapFactory(std::move(tapFactory)) {
  channel().setMethodCallHandler(
      [this](const QString& method, const QVariant& arguments) { return handleMethodCall(method, arguments); });
}

MediaEventHost::~MediaEventHost() {
  // The handler is cleared before the tap stops, since it captures this.
  channel().setMethodCallHandler({});
  if (_keyTap) _keyTap->stop();
}

std::optional<QString> MediaEventHost::eventName(int mediaKey) {
  switch (mediaKey) {
    case MediaKeyTap::playPause: return QStringLiteral("eventPlayPause");
    case MediaKeyTap::previous: return QStringLiteral("eventPrevious");
    case MediaKeyTap::next: return QStringLiteral("eventNext");
    case MediaKeyTap::volumeUp: return QStringLiteral("eventVolumeUp");
    case MediaKeyTap::volumeDown: return QStringLiteral("eventVolumeDown");
    default: return std::nullopt;
  }
}

QVariant MediaEventHost::handleMethodCall(const QString& method, const QVariant& arguments) {
  // Checks without asking the system to prompt.
  if (method == QLatin1String("isPermissionGranted")) return _permission(false);
  if (method == QLatin1String("askPermission")) {
    // The outcome is not told: a later "isPermissionGranted" does.
    _permission(true);
    return {};
  }
  if (method == QLatin1String("startListening")) {
    if (!_permission(false))
      throw PlatformException(QStringLiteral("NOTGRANTED"), QStringLiteral("Permission is not granted"));
    // The tap survives stopListening, so later starts reuse it; if the factory returned none, the
    // next start tries it again.
    if (!_keyTap && _tapFactory) _keyTap = _tapFactory([this](int mediaKey) { handle(mediaKey); });
    if (!_keyTap)
      throw PlatformException(QStringLiteral("INITIALIZEERROR"), QStringLiteral("Error while initializing Media Event Service"));
    _keyTap->start();
    return {};
  }
  if (method == QLatin1String("stopListening")) {
    if (_keyTap) _keyTap->stop();
    return {};
  }
  if (method == QLatin1String("setPlaybackState")) {
    const QVariant paused = arguments.toMap().value(QStringLiteral("isPaused"));
    // Only a bool counts: {"isPaused": true} gives true, while {} or {"isPaused": 1} give none.
    if (_keyTap) _keyTap->setPaused(paused.typeId() == QMetaType::Bool ? std::optional<bool>(paused.toBool()) : std::nullopt);
    return {};
  }
  // Any other method name gets the channel's not-implemented answer.
  return MethodChannel::notImplemented();
}

void MediaEventHost::handle(int mediaKey) {
  const std::optional<QString> name = eventName(mediaKey);
  // Values 3, 4 and anything above 6 stop here and send nothing.
  if (!name) return;
  const QVariantMap arguments{{QStringLiteral("mediaEventType"), *name}};
  // The press returns at once; the application gets the event on its next turn of the event loop.
  QMetaObject::invokeMethod(
      this,
      [arguments] {
        // The lambda holds its own copy of the arguments because it runs after handle has
        // returned.
        try {
          channel().invokeMethod(QStringLiteral("onMediaEvent"), arguments);
        } catch (const std::exception& e) {
          // Nobody waits for the answer: the application is not listening, or refused the event.
          CoreLog::d(QStringLiteral("Media key not delivered: ") + QString::fromUtf8(e.what()));
        }
      },
      Qt::QueuedConnection);
}
