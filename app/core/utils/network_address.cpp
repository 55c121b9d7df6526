#include "core/utils/network_address.h"

#include <QUrl>
#include "core/utils/network_transport.h"

namespace {
// Four decimal parts of 0 to 255: the form QUrl writes every IPv4 address in.
std::optional<quint32> dottedQuad(const QString& text) {
  const QStringList parts = text.split(QLatin1Char('.'));
  if (parts.size() != 4) return std::nullopt;
  quint32 value = 0;
  for (const QString& part : parts) {
    if (part.isEmpty() || part.size() > 3) return std::nullopt;
    for (QChar c : part)
      if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
    const uint n = part.toUInt();
    if (n > 255) return std::nullopt;
    value = (value << 8) | n;
  }
  return value;
}

bool isOfferable(quint32 ip) {
  const bool loopback = (ip >> 24) == 127;
  const bool linkLocal = (ip >> 16) == ((169u << 8) | 254u);
  const bool multicast = (ip >> 28) == 0xE;
  return !loopback && !linkLocal && !multicast && ip != 0xFFFFFFFFu && ip != 0;
}
}  // namespace

std::optional<quint32> NetworkAddress::parseIpv4(const QString& text) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty() || trimmed.contains(QLatin1Char(':'))) return std::nullopt;
  // QUrl takes a host in the resolver's forms and writes an IPv4 one back as four decimal parts.
  QUrl url;
  url.setScheme(QStringLiteral("ws"));
  url.setHost(trimmed);
  return url.isValid() ? dottedQuad(url.host()) : std::nullopt;
}

QString NetworkAddress::ipv4Text(quint32 address) {
  return QStringLiteral("%1.%2.%3.%4").arg(address >> 24).arg((address >> 16) & 0xFF).arg((address >> 8) & 0xFF).arg(address & 0xFF);
}

bool NetworkAddress::isPrivateIpv4(quint32 ip) {
  return (ip >> 24) == 10 || (ip >> 20) == ((172u << 4) | 1u) || (ip >> 16) == ((192u << 8) | 168u);
}

bool NetworkAddress::isLoopback(const QString& host) {
  const QString h = host.toLower();
  if (h == QLatin1String("::1")) return true;
  const QString v4 = h.startsWith(QLatin1String("::ffff:")) ? h.mid(7) : h;
  const std::optional<quint32> ip = dottedQuad(v4);
  return ip && (*ip >> 24) == 127;
}

QString NetworkAddress::choose(const QList<NetworkInterfaceFacts>& interfaces) {
  auto offered = [](const NetworkInterfaceFacts& facts, bool privateOnly) -> std::optional<quint32> {
    for (const QString& text : facts.addresses) {
      const std::optional<quint32> ip = dottedQuad(text);
      if (ip && isOfferable(*ip) && (!privateOnly || isPrivateIpv4(*ip))) return ip;
    }
    return std::nullopt;
  };
  for (const NetworkInterfaceFacts& facts : interfaces)
    if (facts.usable && facts.wireless)
      if (const auto ip = offered(facts, false)) return ipv4Text(*ip);
  // A desktop on Ethernet is the common case; a public or documentation range there is more likely
  // a tunnel or a container's uplink than the network the other device shares.
  for (const NetworkInterfaceFacts& facts : interfaces)
    if (facts.usable && facts.wired)
      if (const auto ip = offered(facts, true)) return ipv4Text(*ip);
  return {};
}

QList<NetworkInterfaceFacts> NetworkAddress::systemInterfaces() {
  NetworkTransport* transport = NetworkTransport::module();
  return transport ? transport->interfaces() : QList<NetworkInterfaceFacts>{};
}

QString NetworkAddress::localIpv4() {
  if (const std::optional<quint32> forced = parseIpv4(qEnvironmentVariable(overrideVariable))) return ipv4Text(*forced);
  return choose(systemInterfaces());
}
