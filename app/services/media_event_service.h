#pragma once
// The application's side of the media-key channel: the host captures the keys and reports them.
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>
#include <utility>
#include "app_export.h"
#include "globals/models/prompter_enums.h"

class AppLogger;

class APP_EXPORT MediaEventService : public QObject {
  Q_OBJECT
 public:
  static constexpr const char* channelName = "kestrivane/media_event_service";
  using Callback = std::function<void(MediaEventTypes)>;

  explicit MediaEventService(AppLogger* logger, QObject* parent = nullptr);
  // Takes its handler off the channel: the host may outlive it.
  ~MediaEventService() override;

  QCoro::Task<std::pair<bool, std::optional<QString>>> isPermissionGranted();
  QCoro::Task<std::optional<QString>> askPermission();
  // Explains and asks for a missing permission; answers whether it is granted. Without a host
  // that opens the channel there are no media keys: false, and nothing is shown.
  QCoro::Task<bool> isAvailable();

  // From a successful start, every event reaches callback while owner (required) lives, until stopListening
  // or a later start (of any owner) replaces it. When owner is destroyed while it listens,
  // listening stops by itself, so a closed dialog or prompter never keeps the keys captured.
  QCoro::Task<std::optional<QString>> startListening(QObject* owner, Callback callback);
  // Events that still arrive afterwards are dropped: they would reach a closed dialog or prompter.
  QCoro::Task<std::optional<QString>> stopListening();

  // The owner whose callback receives events now; none when nobody listens.
  QObject* listener() const { return _owner; }
  // The listening prompter's pause, for a host that shows a playback state to the desktop (which
  // then plays on "play" and pauses on "pause"); from anyone but the listener it is ignored, and a
  // host without such a state is not asked again.
  void setPlaybackState(const QObject* owner, bool isPaused);

 private:
  std::optional<QString> _invoke(const char* operation, const char* debugText);
  void _logError(const char* operation, const QString& code, const QString& message);
  QVariant _onHostCall(const QString& method, const QVariant& arguments);
  void _forget();

  AppLogger* _logger;
  QPointer<QObject> _owner;
  Callback _callback;
  QMetaObject::Connection _ownerGone;
  bool _handlerInstalled = false;
  bool _hostShowsPlayback = true;
};
