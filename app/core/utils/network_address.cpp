#include "core/utils/network_address.h"

#include <QNetworkInterface>

namespace {
bool isOfferable(const QHostAddress& address) {
  return address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback() && !address.isLinkLocal() &&
         !address.isMulticast() && !address.isBroadcast() && address != QHostAddress(QHostAddress::AnyIPv4);
}
}  // namespace

bool NetworkAddress::isPrivateIpv4(const QHostAddress& address) {
  if (address.protocol() != QAbstractSocket::IPv4Protocol) return false;
  const quint32 ip = address.toIPv4Address();
  return (ip >> 24) == 10 || (ip >> 20) == ((172u << 4) | 1u) || (ip >> 16) == ((192u << 8) | 168u);
}

QString NetworkAddress::choose(const QList<NetworkInterfaceFacts>& interfaces) {
  for (const NetworkInterfaceFacts& facts : interfaces) {
    if (!facts.usable || !facts.wireless) continue;
    for (const QHostAddress& address : facts.addresses)
      if (isOfferable(address)) return address.toString();
  }
  // A desktop on Ethernet is the common case; a public or documentation range there is more likely
  // a tunnel or a container's uplink than the network the other device shares.
  for (const NetworkInterfaceFacts& facts : interfaces) {
    if (!facts.usable || !facts.wired) continue;
    for (const QHostAddress& address : facts.addresses)
      if (isOfferable(address) && isPrivateIpv4(address)) return address.toString();
  }
  return {};
}

QList<NetworkInterfaceFacts> NetworkAddress::systemInterfaces() {
  QList<NetworkInterfaceFacts> list;
  for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces()) {
    NetworkInterfaceFacts facts;
    facts.name = iface.name();
    facts.wireless = iface.type() == QNetworkInterface::Wifi;
    facts.wired = iface.type() == QNetworkInterface::Ethernet;
    const auto flags = iface.flags();
    facts.usable = flags.testFlag(QNetworkInterface::IsUp) && flags.testFlag(QNetworkInterface::IsRunning) &&
                   !flags.testFlag(QNetworkInterface::IsLoopBack);
    for (const QNetworkAddressEntry& entry : iface.addressEntries()) facts.addresses.append(entry.ip());
    list.append(facts);
  }
  return list;
}

QString NetworkAddress::localIpv4() {
  const QString forced = qEnvironmentVariable(overrideVariable).trimmed();
  if (!forced.isEmpty()) {
    const QHostAddress address(forced);
    if (address.protocol() == QAbstractSocket::IPv4Protocol) return address.toString();
  }
  return choose(systemInterfaces());
}
