#pragma once
// The host's end of the media-event channel: answers the application's four methods and reports
// the presses of one media-key tap, made on the first start that finds the permission granted.
#include <QObject>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include "media_key_tap.h"

class MediaEventHost : public QObject {
  Q_OBJECT
 public:
  // Whether the accessibility permission is granted; with shouldAsk the system asks for it when it is not.
  using PermissionCheck = std::function<bool(bool shouldAsk)>;
  // Makes the tap that reports to the handler; none when it cannot be made.
  using TapFactory = std::function<std::unique_ptr<MediaKeyTap>(MediaKeyTap::Handler)>;

  MediaEventHost(PermissionCheck permission, TapFactory tapFactory, QObject* parent = nullptr);
  ~MediaEventHost() override;

  // The channel's handler; throws PlatformException for the errors the application is told of.
  // Besides the four methods, "setPlaybackState" {"isPaused": bool} hands the prompter's pause to
  // the tap (a map without it: the prompter no longer tells).
  QVariant handleMethodCall(const QString& method, const QVariant& arguments = {});
  // A press reported by the tap: a listed key is sent to the application without waiting for it.
  void handle(int mediaKey);

  MediaKeyTap* keyTap() const { return _keyTap.get(); }
  // The "mediaEventType" of a key value; none for keys that send nothing.
  static std::optional<QString> eventName(int mediaKey);

 private:
  PermissionCheck _permission;
  TapFactory _tapFactory;
  std::unique_ptr<MediaKeyTap> _keyTap;
};
