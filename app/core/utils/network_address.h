#pragma once
// The IPv4 address this computer offers the other devices of its local network: the wireless
// interface's, else the first private address of a wired one; never a loopback or link-local one.
#include <QHostAddress>
#include <QList>
#include <QString>
#include "app_export.h"

struct NetworkInterfaceFacts {
  QString name;
  bool wireless = false;
  bool wired = false;
  bool usable = false;  // up, running and not a loopback
  QList<QHostAddress> addresses;
};

class APP_EXPORT NetworkAddress {
 public:
  NetworkAddress() = delete;

  // Names an IPv4 address that replaces the choice below (a computer whose network the rule cannot
  // see, two instances on one computer over 127.0.0.1); ignored unless it is an IPv4 address.
  static constexpr const char* overrideVariable = "KESTRIVANE_REMOTE_ADDRESS";

  // "" when no interface qualifies.
  static QString choose(const QList<NetworkInterfaceFacts>& interfaces);
  static QList<NetworkInterfaceFacts> systemInterfaces();
  // The override when set, else the choice among the system's interfaces.
  static QString localIpv4();

  static bool isPrivateIpv4(const QHostAddress& address);
};
