/*
 * Serves the host side of the media-event channel. Calls to isPermissionGranted and askPermission
 * answer true, startListening and stopListening switch the `_listening` flag, and any other method
 * throws. As an event filter, it turns a media-key press into an onMediaEvent call on the same
 * channel, but only while listening.
 */
#include "media_keys.h"

#include <QKeyEvent>
#include <QVariantMap>
#include "core/method_channel.h"

namespace {
const QString channelName = QStringLiteral("kestrivane/media_event_service");

// Play, pause and toggle all map to one event. An empty name means the key is not a media key, and
// eventFilter passes it on untouched.
QString eventName(int key) {
  switch (key) {
    case Qt::Key_MediaPlay:
    case Qt::Key_MediaPause:
    case Qt::Key_MediaTogglePlayPause: return QStringLiteral("eventPlayPause");
    case Qt::Key_MediaPrevious: return QStringLiteral("eventPrevious");
    case Qt::Key_MediaNext: return QStringLiteral("eventNext");
    case Qt::Key_VolumeUp: return QStringLiteral("eventVolumeUp");
    case Qt::Key_VolumeDown: return QStringLiteral("eventVolumeDown");
    default: return {};
  }
}
}  // namespace

MediaKeys::MediaKeys(QObject* parent) : QObject(parent) {
  MethodChannel channel(channelName, MethodChannel::Side::host);
  channel.setMethodCallHandler([this](const QString& method, const QVariant&) -> QVariant {
    // Linux needs no accessibility permission for media keys delivered to the window.
    if (method == QLatin1String("isPermissionGranted") || method == QLatin1String("askPermission")) return true;
    if (method == QLatin1String("startListening")) { _listening = true; return {}; }
    if (method == QLatin1String("stopListening")) { _listening = false; return {}; }
    // Any other method is reported to the caller as missing.
    throw MissingPluginException(method);
  });
}

bool MediaKeys::eventFilter(QObject* watched, QEvent* event) {
  // Only presses count; key releases and presses while not listening reach the window as usual.
  if (_listening && event->type() == QEvent::KeyPress) {
    const QString name = eventName(static_cast<QKeyEvent*>(event)->key());
    if (!name.isEmpty()) {
      try {
        MethodChannel(channelName, MethodChannel::Side::host)
            .invokeMethod(QStringLiteral("onMediaEvent"), QVariantMap{{QStringLiteral("mediaEventType"), name}});
      } catch (const std::exception&) {
        // The application side is not listening yet.
      }
      // A media key is consumed even when the call threw, so the window never handles it as an
      // ordinary key.
      return true;
    }
  }
  return QObject::eventFilter(watched, event);
}
