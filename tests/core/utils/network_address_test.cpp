#include <gtest/gtest.h>
#include "core/utils/network_address.h"

namespace {
NetworkInterfaceFacts iface(const char* name, bool wireless, bool wired, QList<const char*> addresses, bool usable = true) {
  NetworkInterfaceFacts f;
  f.name = QString::fromLatin1(name);
  f.wireless = wireless;
  f.wired = wired;
  f.usable = usable;
  for (const char* a : addresses) f.addresses.append(QHostAddress(QString::fromLatin1(a)));
  return f;
}
}  // namespace

TEST(NetworkAddressTest, TheWirelessAddressElseTheFirstPrivateWiredOne) {
  struct Case {
    const char* what;
    QList<NetworkInterfaceFacts> interfaces;
    const char* expected;
  };
  const Case cases[] = {
      {"wireless first", {iface("eth0", false, true, {"10.0.0.5"}), iface("wlan0", false, false, {}), iface("wlp2s0", true, false, {"fe80::1", "192.168.1.20"})}, "192.168.1.20"},
      {"desktop on Ethernet", {iface("lo", false, false, {"127.0.0.1"}), iface("enp3s0", false, true, {"fe80::2", "192.168.0.12"})}, "192.168.0.12"},
      {"wired public skipped", {iface("eth0", false, true, {"192.0.2.2"}), iface("eth1", false, true, {"172.20.1.4"})}, "172.20.1.4"},
      {"link-local only", {iface("eth0", false, true, {"169.254.3.4"}), iface("wlan0", true, false, {"169.254.9.9"})}, ""},
      {"down wireless", {iface("wlan0", true, false, {"192.168.1.20"}, false), iface("eth0", false, true, {"10.1.2.3"})}, "10.1.2.3"},
      {"loopback never", {iface("lo", false, false, {"127.0.0.1"})}, ""},
      {"172.32 is public", {iface("eth0", false, true, {"172.32.0.1", "172.15.0.1"})}, ""},
      {"nothing", {}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(NetworkAddress::choose(c.interfaces), QString::fromLatin1(c.expected)) << c.what;
}

TEST(NetworkAddressTest, TheSystemsChoiceIsAnOfferableAddressAndTheOverrideWins) {
  qunsetenv(NetworkAddress::overrideVariable);
  const QString chosen = NetworkAddress::localIpv4();
  if (!chosen.isEmpty()) {
    const QHostAddress address(chosen);
    EXPECT_EQ(address.protocol(), QAbstractSocket::IPv4Protocol);
    EXPECT_FALSE(address.isLoopback());
    EXPECT_FALSE(address.isLinkLocal());
  }
  qputenv(NetworkAddress::overrideVariable, "127.0.0.1");
  EXPECT_EQ(NetworkAddress::localIpv4(), QStringLiteral("127.0.0.1"));
  qputenv(NetworkAddress::overrideVariable, "not-an-address");
  EXPECT_EQ(NetworkAddress::localIpv4(), chosen);
  qunsetenv(NetworkAddress::overrideVariable);
}
