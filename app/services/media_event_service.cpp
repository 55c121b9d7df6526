/*
 * Wraps the media-key method channel. It calls out to the host for permission, start, stop and
 * playback state, and it receives onMediaEvent calls through a handler installed on start. One
 * owner and callback pair is held at a time: startListening replaces the pair and ties stopping to
 * the owner's destruction, while stopListening and the owner's death clear it through _forget.
 * Events that arrive without a living owner are dropped. Host errors mostly come back as message
 * strings, except unknown event names, which are thrown back to the host.
 */
#include "services/media_event_service.h"

#include "core/method_channel.h"
#include "core/utils/misc_helper.h"
#include "globals/controllers/app_logger.h"
#include "translations/app_translations.h"

namespace {
// A new channel object is built for each call, named only by channelName.
MethodChannel channel() { return MethodChannel(QString::fromLatin1(MediaEventService::channelName)); }
std::string typeOf(const char* operation) { return std::string("media_event_service:") + operation; }
}  // namespace

MediaEventService::MediaEventService(AppLogger* logger, QObject* parent) : QObject(parent), _logger(logger) {}

// Drops the owner watch first, so a later owner destruction cannot run its lambda on this
// destroyed object; the handler is cleared only if a start installed it.
MediaEventService::~MediaEventService() {
  QObject::disconnect(_ownerGone);
  if (_handlerInstalled) channel().setMethodCallHandler({});
}

void MediaEventService::_logError(const char* operation, const QString& code, const QString& message) {
  if (_logger)
    _logger->e(Json{{"type", typeOf(operation)},
                    {"error", toStd(QStringLiteral("code: ") + code + QStringLiteral(", message: ") + message)}});
}

// Gives none on success, and gives the host's message, after logging it, on a PlatformException;
// any other exception passes on to the caller.
std::optional<QString> MediaEventService::_invoke(const char* operation, const char* debugText) {
  try {
    channel().invokeMethod(QString::fromLatin1(operation));
    if (_logger) _logger->d(Json{{"type", typeOf(operation)}, {"message", debugText}});
    return std::nullopt;
  } catch (const PlatformException& e) {
    _logError(operation, e.code, e.message);
    return e.message;
  }
}

QCoro::Task<std::pair<bool, std::optional<QString>>> MediaEventService::isPermissionGranted() {
  try {
    const QVariant answer = channel().invokeMethod(QStringLiteral("isPermissionGranted"));
    // The runtime_error is not a PlatformException, so it is not caught below and leaves the
    // coroutine.
    if (answer.typeId() != QMetaType::Bool) throw std::runtime_error("isPermissionGranted: the answer is not a boolean");
    const bool granted = answer.toBool();
    if (_logger)
      _logger->d(Json{{"type", typeOf("isPermissionGranted")}, {"message", std::string("granted: ") + (granted ? "true" : "false")}});
    co_return std::pair<bool, std::optional<QString>>{granted, std::nullopt};
  } catch (const PlatformException& e) {
    _logError("isPermissionGranted", e.code, e.message);
    co_return std::pair<bool, std::optional<QString>>{false, e.message};
  }
}

QCoro::Task<std::optional<QString>> MediaEventService::askPermission() {
  co_return _invoke("askPermission", "askPermission launched");
}

QCoro::Task<bool> MediaEventService::isAvailable() {
  if (!channel().hasOtherSide()) co_return false;
  // The guard skips the permission request when the service is destroyed while the info dialog is
  // open.
  QPointer<MediaEventService> self(this);
  const auto [granted, error] = co_await isPermissionGranted();
  if (error) {
    MiscHelper::showSnackbar(QStringLiteral("Error initializing Media Events: ") + *error, MiscHelperSnackbarTypes::error);
    co_return false;
  }
  if (!granted) {
    co_await MiscHelper::showInfoDialog(tr_(QStringLiteral("mediaEventAskPermissionText")));
    if (self) co_await self->askPermission();
  }
  // Returns the value read before asking, so a first-time grant still answers false here.
  co_return granted;
}

QCoro::Task<std::optional<QString>> MediaEventService::startListening(QObject* owner, Callback callback) {
  const std::optional<QString> error = _invoke("startListening", "startListening executed");
  if (error) co_return error;
  // The previous owner's destruction watch is dropped before the new owner is stored, so an old
  // owner dying later no longer stops this listener.
  QObject::disconnect(_ownerGone);
  _owner = owner;
  _callback = std::move(callback);
  // A null owner gets no watch, and _onHostCall then drops every event because the stored owner is
  // null.
  if (owner)
    _ownerGone = connect(owner, &QObject::destroyed, this, [this] {
      // Owner and callback are cleared before the stop call, so events arriving meanwhile are
      // dropped.
      _forget();
      try {
        _invoke("stopListening", "stopListening executed");
      } catch (const std::exception& e) {
        // Nobody is left to tell; the host went away before the listener did.
        if (_logger) _logger->e(Json{{"type", typeOf("stopListening")}, {"error", e.what()}});
      }
    });
  channel().setMethodCallHandler(
      [this](const QString& method, const QVariant& arguments) { return _onHostCall(method, arguments); });
  _handlerInstalled = true;
  co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> MediaEventService::stopListening() {
  _forget();
  co_return _invoke("stopListening", "stopListening executed");
}

void MediaEventService::setPlaybackState(const QObject* owner, bool isPaused) {
  // Ignored for a null owner, for anyone but the current listener, and once the host has shown it
  // has no playback state.
  if (!owner || owner != _owner.data() || !_hostShowsPlayback) return;
  try {
    channel().invokeMethod(QStringLiteral("setPlaybackState"), QVariantMap{{QStringLiteral("isPaused"), isPaused}});
  } catch (const PlatformException& e) {
    _logError("setPlaybackState", e.code, e.message);
  } catch (const MissingPluginException&) {
    // Its keys work without it; only the desktop's play and pause stay toggles.
    _hostShowsPlayback = false;
  }
}

void MediaEventService::_forget() {
  QObject::disconnect(_ownerGone);
  _owner = nullptr;
  _callback = nullptr;
}

QVariant MediaEventService::_onHostCall(const QString& method, const QVariant& arguments) {
  // Other method names get an empty answer.
  if (method != QLatin1String("onMediaEvent")) return {};
  const QString name = arguments.toMap().value(QStringLiteral("mediaEventType")).toString();
  if (_logger) _logger->d(Json{{"type", typeOf("onMediaEvent")}, {"message", toStd(QStringLiteral("mediaEventType: ") + name)}});
  const std::optional<MediaEventTypes> type = enumTryFromName<MediaEventTypes>(name);
  // An unrecognised name leaves the handler as a PlatformException with code UNKNOWNEVENT; only
  // known names reach the callback.
  if (!type) throw PlatformException(QStringLiteral("UNKNOWNEVENT"), QStringLiteral("Unknown mediaEventType: ") + name);
  // Copies: the callback may stop or restart listening, which replaces both.
  const QPointer<QObject> owner = _owner;
  const Callback callback = _callback;
  if (callback && owner) callback(*type);
  return {};
}
