/*
 * Tests how NetworkAddress picks the local IPv4 address to offer. choose() works over given
 * interface facts, and localIpv4() works on this machine with its environment override. An IPv4
 * parser and a loopback check must agree with QHostAddress on every listed text.
 */
#include <QHostAddress>
#include <QUrl>
#include <gtest/gtest.h>
#include "core/utils/network_address.h"

namespace {
// Builds one interface's facts. usable defaults to true, so only down interfaces pass false.
NetworkInterfaceFacts iface(const char* name, bool wireless, bool wired, QList<const char*> addresses, bool usable = true) {
  NetworkInterfaceFacts f;
  f.name = QString::fromLatin1(name);
  f.wireless = wireless;
  f.wired = wired;
  f.usable = usable;
  for (const char* a : addresses) f.addresses.append(QString::fromLatin1(a));
  return f;
}
}  // namespace

TEST(NetworkAddressTest, TheWirelessAddressElseTheFirstPrivateWiredOne) {
  struct Case {
    const char* what;
    QList<NetworkInterfaceFacts> interfaces;
    const char* expected;
  };
  // Only the flags count, not names: wlan0 marked not wireless is passed over. A usable wireless
  // interface's private IPv4 wins even when listed after a wired one; otherwise the first private
  // wired address is taken. IPv6, public, link-local and loopback addresses are never chosen, and
  // 172.32 and 172.15 lie just outside the private 172.16 to 172.31 range.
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
  // The real system may have no offerable address, so only a non-empty choice is checked.
  if (!chosen.isEmpty()) {
    const QHostAddress address(chosen);
    EXPECT_EQ(address.protocol(), QAbstractSocket::IPv4Protocol);
    EXPECT_FALSE(address.isLoopback());
    EXPECT_FALSE(address.isLinkLocal());
  }
  EXPECT_FALSE(NetworkAddress::systemInterfaces().isEmpty()) << "the network module lists no interface, not even loopback";
  // The override wins even for a loopback address that choose() never picks.
  qputenv(NetworkAddress::overrideVariable, "127.0.0.1");
  EXPECT_EQ(NetworkAddress::localIpv4(), QStringLiteral("127.0.0.1"));
  qputenv(NetworkAddress::overrideVariable, "0x7f.1");  // the resolver's forms, written back as four parts
  EXPECT_EQ(NetworkAddress::localIpv4(), QStringLiteral("127.0.0.1"));
  qputenv(NetworkAddress::overrideVariable, "not-an-address");
  // An override that does not parse falls back to the system's choice.
  EXPECT_EQ(NetworkAddress::localIpv4(), chosen);
  // Unset again so later tests see the system choice.
  qunsetenv(NetworkAddress::overrideVariable);
}

// Addresses are read without Qt Network, the way it reads them: the same texts are IPv4 addresses,
// with the same numbers, and the same URL hosts name this machine.
TEST(NetworkAddressTest, AddressTextsAreReadAsQtNetworkReadsThem) {
  const char* const texts[] = {"127.0.0.1", "127.1", "1.2.3", "1.2.3.4", "01.2.3.4", "0x7f.0.0.1", "2130706433",
                               "256.1.1.1", " 1.2.3.4", "1.2.3.4 ", "1.2.3.4.5", "a.b.c.d", "", "::1",
                               "::ffff:127.0.0.1", "1.2.3.04", "localhost", "1..2.3", "-1.2.3.4", "+1.2.3.4",
                               "1.2.3.4%eth0", "1.2.3.0x4", "999", "0", "1.2.3.4/8", "192.168.1.20", "10.0.0.256"};
  for (const char* text : texts) {
    const QString s = QString::fromLatin1(text);
    const QHostAddress qt(s);
    const bool qtV4 = qt.protocol() == QAbstractSocket::IPv4Protocol;
    const std::optional<quint32> ours = NetworkAddress::parseIpv4(s);
    // Acceptance must match exactly; the numbers are compared only where both sides accept.
    EXPECT_EQ(ours.has_value(), qtV4) << text;
    if (ours && qtV4) EXPECT_EQ(*ours, qt.toIPv4Address()) << text;
    // IPv6 texts are bracketed so the URL is valid. Loopback is then compared on the host QUrl
    // gives back, not on the raw text.
    const QUrl url(QStringLiteral("http://") + (s.contains(QLatin1Char(':')) ? QLatin1Char('[') + s + QLatin1Char(']') : s) +
                   QLatin1Char('/'));
    EXPECT_EQ(NetworkAddress::isLoopback(url.host()), QHostAddress(url.host()).isLoopback()) << text;
  }
}
