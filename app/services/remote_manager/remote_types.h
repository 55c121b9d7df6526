#pragma once
// Errors as values, the link's timings and its close codes, shared by the service and its transport.
#include <QString>
#include <optional>
#include "app_export.h"

// What a mode change or a link answers instead of throwing.
struct APP_EXPORT RemoteError {
  QString message;
  // The service's own errors read "Exception: " and their message on screen; a system error (a
  // port that cannot be bound) shows its own description.
  bool isException = true;
  QString displayText() const { return isException ? QStringLiteral("Exception: ") + message : message; }
};
using RemoteResult = std::optional<RemoteError>;

// The waits of the link, in milliseconds; tests shorten them.
struct APP_EXPORT RemoteTimings {
  int portRetryMs = 100;           // after a port that could not be bound
  int serverStartMs = 1100;        // a started server settles before it becomes active
  int clientOpenTimeoutMs = 5000;  // a host that has not opened the link by then is unreachable
  int clientSettleMs = 1000;       // a connect answers no sooner, so that an early refusal is seen
  // A host that has neither accepted nor refused an open link by then is taken to have accepted
  // it: hosts that send no verdict refuse within shouldDisconnectMs + refusedCloseMs.
  int clientVerdictMs = 5000;
  int pingIntervalMs = 5000;        // the controller pings; the host looks over its links as often
  int silenceMs = 15000;           // a link that has delivered nothing for this long is gone
  int shouldDisconnectMs = 3000;   // before a refused controller is asked to leave
  int refusedCloseMs = 500;        // from that request to the host closing the link itself
  int clientInfoTimeoutMs = 10000; // a link that has not upgraded and said who it is by then is closed
  int answerDelayMs = 1000;        // before the answers to document requests
  int failureWindowMs = 60000;     // an address that fails failureLimit times within this ...
  int failureLimit = 5;
  int refusalMs = 60000;           // ... is refused for this long
};

namespace RemoteCloseCodes {
// RFC 6455 "policy violation": a link the host refuses; the close reason says why.
inline constexpr int policyViolation = 1008;
inline constexpr int normal = 1000;
inline constexpr int goingAway = 1001;
// A message larger than the peer takes (RemoteLimits::maxFrameBytes), from either side.
inline constexpr int tooMuchData = 1009;
// Private range: the host was reached before it became active.
inline constexpr int serverNotActive = 4061;
}  // namespace RemoteCloseCodes

// What a refusing host writes in its close frame; the controller shows the matching text.
namespace RemoteCloseReasons {
inline constexpr char wrongCode[] = "Wrong pairing code";
inline constexpr char heldOff[] = "Held off for %1 s";  // the seconds left
inline constexpr char alreadyControlled[] = "Already controlled";
inline constexpr char hostItself[] = "Host itself";
inline constexpr char noClientInfo[] = "No client information";
inline constexpr char hostClosed[] = "Host closed";  // the host's application quits
}  // namespace RemoteCloseReasons

namespace RemoteLimits {
// Larger frames are refused and the link closed (a whole document travels in one frame).
inline constexpr quint64 maxFrameBytes = 16ull * 1024 * 1024;
// Until a link is paired: its client information is a few hundred bytes, and nothing larger is
// read from a link that has not said who it is.
inline constexpr quint64 unpairedFrameBytes = 4 * 1024;
// The characters of a host's reason to leave that are shown.
inline constexpr int reasonChars = 120;
// Errors about peers logged per failure window, and the characters kept of each.
inline constexpr int peerErrorsLogged = 20;
inline constexpr int peerErrorChars = 300;
// Links listed by name in the log's lines about them.
inline constexpr int loggedConnections = 10;
}  // namespace RemoteLimits

// What links may cost the host; tests lower them.
struct APP_EXPORT RemoteBudget {
  int handshakeBytes = 8 * 1024;  // an opening handshake longer than this is closed
  int unpairedLinks = 64;         // links not yet paired; past it the oldest is closed
  qint64 queuedBytes = 64ll * 1024 * 1024;  // waiting to be sent on one link; past it the link is closed
  qint64 unpairedQueuedBytes = 64 * 1024;  // the same for a link not (yet) paired: a few short messages
  int pingsPerSecond = 10;  // a link's peer that pings more often is closed
};
