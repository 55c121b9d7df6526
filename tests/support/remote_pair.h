#pragma once
// A host and a controller service paired over real sockets on 127.0.0.1, with short waits, and a
// raw WebSocket peer for links that do not behave.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <QWebSocket>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>
#include "services/remote_manager/remote_connection.h"
#include "services/remote_manager/remote_manager_service.h"

namespace TestSupport {

// Runs the event loop until done() holds or ms pass; answers done().
inline bool waitUntil(const std::function<bool()>& done, int ms = 5000) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  return done();
}

inline void pump(int ms) {
  waitUntil([] { return false; }, ms);
}

inline RemoteTimings quickRemoteTimings() {
  RemoteTimings t;
  t.portRetryMs = 10;
  t.serverStartMs = 50;
  t.clientOpenTimeoutMs = 2000;
  t.clientSettleMs = 100;
  t.refusedCloseMs = 100;
  t.answerDelayMs = 20;
  return t;
}

inline std::unique_ptr<RemoteManagerService> loopbackService(const RemoteTimings& timings = quickRemoteTimings()) {
  auto service = std::make_unique<RemoteManagerService>(nullptr);
  service->setAddressProvider([] { return QStringLiteral("127.0.0.1"); });
  service->setTimings(timings);
  return service;
}

struct RemotePair {
  std::unique_ptr<RemoteManagerService> host = loopbackService();
  std::unique_ptr<RemoteManagerService> controller = loopbackService();
  QString hostId;

  bool activate() {
    const auto [id, error] = QCoro::waitFor(host->activateServer(QStringLiteral("127.0.0.1")));
    hostId = id;
    return !error && !id.isEmpty();
  }
  // Connects the controller and waits until the host has accepted it.
  bool connect() {
    const RemoteResult error = QCoro::waitFor(controller->connectClient(hostId));
    return !error && waitUntil([this] { return host->hasAcceptedConnections(); });
  }
  bool pair() { return activate() && connect(); }
};

// A WebSocket peer driven by hand: what it received, and how its link closed.
struct RawPeer {
  QWebSocket socket;
  QStringList frames;
  bool closed = false;
  int closeCode = -1;

  RawPeer() {
    QObject::connect(&socket, &QWebSocket::textMessageReceived, &socket, [this](const QString& f) { frames.append(f); });
    QObject::connect(&socket, &QWebSocket::disconnected, &socket, [this] {
      closed = true;
      closeCode = int(socket.closeCode());
    });
  }
  bool open(const QString& hostIdOrPath) {
    socket.open(QUrl(QStringLiteral("ws://") + hostIdOrPath));
    return waitUntil([this] { return socket.state() == QAbstractSocket::ConnectedState || closed; }) && !closed;
  }
  bool received(const QString& part) const {
    for (const QString& f : frames)
      if (f.contains(part)) return true;
    return false;
  }
  // Answers the host's question as a controller at clientId would.
  void sayWhoIAm(const QString& clientId, const QString& instanceId = QStringLiteral("raw-peer")) {
    waitUntil([this] { return received(QString::fromLatin1(RemoteActions::clientInfoRequest)); });
    Json payload = Json::object();
    payload["clientId"] = toStd(clientId);
    payload["instanceId"] = toStd(instanceId);
    payload["profileMode"] = "main";
    socket.sendTextMessage(RemoteMessage{QString::fromLatin1(RemoteActions::clientInfoResponse), payload}.toJson());
  }
};

}  // namespace TestSupport
