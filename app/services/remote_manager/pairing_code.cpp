/*
 * Makes pairing codes from a 32-character alphabet, compares an offered code against the expected
 * one, and turns typed Host IDs into WebSocket URLs or strips their code. It also counts failures
 * per address to refuse repeat guessers. The limiter keeps, for each address, the times of
 * failures within a sliding window; reaching the limit sets a refusal deadline and empties the
 * window.
 */
#include "services/remote_manager/pairing_code.h"

#include <QRandomGenerator>
#include <algorithm>
#include "core/utils/network_address.h"

namespace PairingCode {

QString generate() {
  // sizeof counts the terminating null, hence the minus one.
  constexpr int size = int(sizeof(alphabet)) - 1;
  static_assert(size == 32, "five bits a character");
  QString code;
  // bounded(32) gives 0 to 31, so each character is drawn uniformly from the alphabet by the
  // system generator.
  for (int i = 0; i < length; ++i) code.append(QLatin1Char(alphabet[QRandomGenerator::system()->bounded(size)]));
  return code;
}

bool matches(const QString& offered, const QString& expected) {
  const QByteArray a = offered.toUtf8();
  const QByteArray b = expected.toUtf8();
  // Every character of the expected code is looked at whatever the offer holds.
  unsigned difference = unsigned(a.size() ^ b.size());
  for (qsizetype i = 0; i < b.size(); ++i) difference |= unsigned(uchar(b[i]) ^ uchar(i < a.size() ? a[i] : 0));
  // An empty expected code never matches, not even an empty offer.
  return difference == 0 && !b.isEmpty();
}

}  // namespace PairingCode

namespace RemoteHostId {

QString compose(const QString& address, quint16 port, const QString& code) {
  return address + QLatin1Char(':') + QString::number(port) + QLatin1Char('/') + code;
}

std::optional<QUrl> toUrl(const QString& hostId) {
  const QString text = hostId.trimmed();
  const qsizetype slash = text.indexOf(QLatin1Char('/'));
  const QString authority = slash < 0 ? text : text.left(slash);
  const QString code = slash < 0 ? QString() : text.mid(slash + 1).toUpper();
  const qsizetype colon = authority.lastIndexOf(QLatin1Char(':'));
  // The last colon splits host from port; a colon at index 0 or no colon at all means there is no
  // host or no port.
  if (colon <= 0) return std::nullopt;
  bool ok = false;
  const uint port = authority.mid(colon + 1).toUInt(&ok);
  if (!ok || port == 0 || port > 65535) return std::nullopt;
  const QString host = authority.left(colon);
  if (!NetworkAddress::parseIpv4(host)) return std::nullopt;
  // The code may be empty; otherwise only ASCII letters and digits pass.
  for (QChar c : code)
    if (!c.isLetterOrNumber() || c.unicode() > 127) return std::nullopt;
  QUrl url;
  url.setScheme(QStringLiteral("ws"));
  url.setHost(host);
  url.setPort(int(port));
  url.setPath(QLatin1Char('/') + code);
  return url;
}

QString withoutCode(const QString& hostId) {
  const QString text = hostId.trimmed();
  const qsizetype slash = text.indexOf(QLatin1Char('/'));
  return slash < 0 ? text : text.left(slash + 1);
}

}  // namespace RemoteHostId

FailureLimiter::FailureLimiter(int limit, int windowMs, int refusalMs, Clock clock)
    : _limit(limit), _windowMs(windowMs), _refusalMs(refusalMs), _clock(std::move(clock)) {}

qint64 FailureLimiter::refusedForMs(const QString& address) {
  const auto it = _entries.find(address);
  // An unknown address gives 0, and a refusal that has already ended is clamped to 0.
  return it == _entries.end() ? 0 : std::max<qint64>(0, it->refusedUntil - _clock());
}

void FailureLimiter::recordFailure(const QString& address) {
  const qint64 now = _clock();
  Entry& entry = _entries[address];
  entry.failures.push_back(now);
  while (!entry.failures.empty() && now - entry.failures.front() >= _windowMs) entry.failures.pop_front();
  if (int(entry.failures.size()) >= _limit) {
    entry.refusedUntil = now + _refusalMs;
    // Emptying the window makes counting start afresh after the refusal ends.
    entry.failures.clear();
  }
}
