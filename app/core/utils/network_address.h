#pragma once
// The IPv4 address this computer offers the other devices of its local network: the wireless
// interface's, else the first private address of a wired one; never a loopback or link-local one.
// Addresses are read as text here; only the list of interfaces needs the network module.
#include <QList>
#include <QString>
#include <optional>
#include "app_export.h"

struct NetworkInterfaceFacts {
  QString name;
  bool wireless = false;
  bool wired = false;
  bool usable = false;  // up, running and not a loopback
  QStringList addresses;  // as the system writes them, IPv6 ones among them
};

class APP_EXPORT NetworkAddress {
 public:
  NetworkAddress() = delete;

  // Names an IPv4 address that replaces the choice below (a computer whose network the rule cannot
  // see, two instances on one computer over 127.0.0.1); ignored unless it is an IPv4 address.
  static constexpr const char* overrideVariable = "KESTRIVANE_REMOTE_ADDRESS";

  // "" when no interface qualifies.
  static QString choose(const QList<NetworkInterfaceFacts>& interfaces);
  // The system's interfaces; none when the network module cannot be opened.
  static QList<NetworkInterfaceFacts> systemInterfaces();
  // The override when set, else the choice among the system's interfaces.
  static QString localIpv4();

  // An IPv4 address in any of the forms the system's resolver takes ("192.168.1.20", "127.1",
  // "0x7f.0.0.1"), as its number; none for anything else (a name, an IPv6 address).
  static std::optional<quint32> parseIpv4(const QString& text);
  static QString ipv4Text(quint32 address);
  static bool isPrivateIpv4(quint32 address);
  // A URL's host (as QUrl writes it) that names this machine: 127.0.0.0/8, ::1, or ::ffff:127.x.x.x.
  static bool isLoopback(const QString& host);
};
