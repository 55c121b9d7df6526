#pragma once
// What stands between the local network and the prompter: a random code made at each activation,
// carried in the path of the link, compared in constant time, and a limit on addresses that guess.
#include <QHash>
#include <QString>
#include <QUrl>
#include <deque>
#include <optional>
#include "app_export.h"
#include "core/clock.h"

namespace PairingCode {
// No 0/O, 1/I: read aloud or off a screen, no two characters are mistaken for each other.
inline constexpr char alphabet[] = "23456789ABCDEFGHJKLMNPQRSTUVWXYZ";
inline constexpr int length = 6;  // 32^6: 30 bits

APP_EXPORT QString generate();
// Constant time in the content of the expected code.
APP_EXPORT bool matches(const QString& offered, const QString& expected);
}  // namespace PairingCode

namespace RemoteHostId {
// "address:port/CODE": what the host shows and the controller types.
APP_EXPORT QString compose(const QString& address, quint16 port, const QString& code);
// The link's address for a typed Host ID (blanks trimmed, the code in capitals); none when it is
// not an address and port with an optional code.
APP_EXPORT std::optional<QUrl> toUrl(const QString& hostId);
// The Host ID without its code, kept between runs: the code dies with the host's activation.
APP_EXPORT QString withoutCode(const QString& hostId);
}  // namespace RemoteHostId

// Refuses an address that failed too often within a window, for a while.
class APP_EXPORT FailureLimiter {
 public:
  FailureLimiter(int limit, int windowMs, int refusalMs, Clock clock = steadyClock());

  bool isRefused(const QString& address) { return refusedForMs(address) > 0; }
  // How much longer the address is refused; 0 when it is not.
  qint64 refusedForMs(const QString& address);
  void recordFailure(const QString& address);

 private:
  struct Entry {
    std::deque<qint64> failures;
    qint64 refusedUntil = 0;
  };
  int _limit, _windowMs, _refusalMs;
  Clock _clock;
  QHash<QString, Entry> _entries;
};
