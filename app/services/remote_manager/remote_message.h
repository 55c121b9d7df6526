#pragma once
// The frames two paired instances exchange: the envelope {"action", "payload"}, the host's
// tick values and the two bare close requests, with readers that refuse anything malformed.
#include <QString>
#include <optional>
#include "app_export.h"
#include "core/json_util.h"

namespace RemoteActions {
inline constexpr char clientInfoRequest[] = "Action_ClientInfoRequest";
inline constexpr char clientInfoResponse[] = "Action_ClientInfoResponse";
// The host's verdict on a controller that has said who it is and may drive it; a refused one is
// asked to leave instead.
inline constexpr char clientInfoAccepted[] = "Action_ClientInfoAccepted";
inline constexpr char clientShouldDisconnect[] = "Action_ClientShouldDisconnect";
inline constexpr char documentRequest[] = "Action_DocumentRequest";
inline constexpr char documentResponse[] = "Action_DocumentResponse";
inline constexpr char remoteSendDocumentRequest[] = "Action_RemoteSendDocumentRequest";
inline constexpr char remoteSendDocumentResponse[] = "Action_RemoteSendDocumentResponse";
inline constexpr char serverSaveRemoteDocumentRequest[] = "Action_ServerSaveRemoteDocumentRequest";
inline constexpr char prompterCommand[] = "Action_PrompterCommand";
}  // namespace RemoteActions

struct APP_EXPORT RemoteMessage {
  QString action;
  Json payload = Json::object();

  // {"action": ..., "payload": {...}}, in that order.
  QString toJson() const;
  // Throws std::invalid_argument unless the text is an object with a text "action" and an object "payload".
  static RemoteMessage fromJson(const QString& text);
};

struct APP_EXPORT RemoteTickValues {
  bool isPaused = false;
  int speedIndex = 0;
  bool isMoveDownward = false;
  double pos = 0.0;
  bool operator==(const RemoteTickValues&) const = default;
};

namespace RemoteFrames {
inline constexpr char tickValuesPrefix[] = "[SYNC-TICK-VALUES]|";
inline constexpr char closeRequestDispose[] = "Internal_CloseRequest_Dispose";
inline constexpr char closeRequestServerNotActive[] = "Internal_CloseRequest_ServerNotActive";
inline constexpr int maxSpeedIndex = 18;

APP_EXPORT bool isTickValues(const QString& frame);
// "pos" always carries a fraction part or an exponent (0.0, 1234.5).
APP_EXPORT QString encodeTickValues(const RemoteTickValues& values);
// None for anything but one "|", an object with the four keys of their kinds, a speed index of
// 0 to 18 and a finite "pos" written as a real number.
APP_EXPORT std::optional<RemoteTickValues> decodeTickValues(const QString& frame);
// A frame for a log line: its action (or the bare text of a close request) and its length.
APP_EXPORT QString summary(const QString& frame);
// The bytes a text takes on the wire (UTF-8), and those of text once written inside a JSON string.
APP_EXPORT qint64 utf8Bytes(const QString& text);
APP_EXPORT qint64 jsonStringBytes(const QString& text);
APP_EXPORT qint64 jsonStringBytes(const std::string& utf8);
// The bytes of the "Action_PrompterCommand" envelope that carries data.
APP_EXPORT qint64 commandFrameBytes(const QString& data);
// A frame of that many bytes is one the peer takes (RemoteLimits::maxFrameBytes).
APP_EXPORT bool fitsPeer(qint64 frameBytes);
}  // namespace RemoteFrames
