#include "core/utils/wake_lock.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <optional>

struct WakeLock::Inhibition {
  bool released = false;
  std::optional<uint> cookie;
};

namespace {
QDBusMessage screenSaverCall(const QString& method) {
  return QDBusMessage::createMethodCall(QString::fromLatin1(WakeLock::serviceName), QString::fromLatin1(WakeLock::objectPath),
                                        QString::fromLatin1(WakeLock::serviceName), method);
}

void unInhibit(uint cookie) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return;
  QDBusMessage message = screenSaverCall(QStringLiteral("UnInhibit"));
  message << cookie;
  bus.asyncCall(message);
}
}  // namespace

WakeLock::WakeLock(QString reason, QObject* parent) : QObject(parent), _reason(std::move(reason)) {}

WakeLock::~WakeLock() { disable(); }

void WakeLock::enable() {
  if (_enabled) return;
  _enabled = true;
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return;
  auto inhibition = std::make_shared<Inhibition>();
  _current = inhibition;
  QDBusMessage message = screenSaverCall(QStringLiteral("Inhibit"));
  message << QCoreApplication::applicationName() << _reason;
  // The watcher lives with the application, not with this object: an answer that comes after the
  // lock was dropped is released at once instead of keeping the screen awake for the rest of the run.
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(message), QCoreApplication::instance());
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [inhibition](QDBusPendingCallWatcher* w) {
    w->deleteLater();
    QDBusPendingReply<uint> reply = *w;
    if (reply.isError()) return;  // no screen saver on this session: nothing to hold
    if (inhibition->released) unInhibit(reply.value());
    else inhibition->cookie = reply.value();
  });
}

void WakeLock::disable() {
  if (!_enabled) return;
  _enabled = false;
  if (!_current) return;
  _current->released = true;
  if (_current->cookie) unInhibit(*_current->cookie);
  _current.reset();
}
