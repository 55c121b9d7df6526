#pragma once
// A host and a controller service paired over real sockets on 127.0.0.1, with short waits, and a
// raw WebSocket peer for links that do not behave.
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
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

inline std::unique_ptr<RemoteManagerService> loopbackService(const RemoteTimings& timings = quickRemoteTimings(),
                                                             AppLogger* logger = nullptr) {
  auto service = std::make_unique<RemoteManagerService>(logger);
  service->setAddressProvider([] { return QStringLiteral("127.0.0.1"); });
  service->setTimings(timings);
  return service;
}

// The host's hooks for a document more than one frame of the link (17 MiB), the host counting the
// documents it is asked to open; while it lives, then no hooks.
struct HostDocumentTooLarge {
  QString document = QStringLiteral("{\"scripts\":[],\"padding\":\"%1\"}").arg(QString(17 * 1024 * 1024, QLatin1Char('p')));
  int opened = 0;

  HostDocumentTooLarge() {
    RemoteManagerService::Hooks hooks;
    hooks.hostDocument = [this] { return std::optional<std::pair<QString, int>>({document, 0}); };
    hooks.openDocumentFromRemote = [this](Json, QObject*) -> QCoro::Task<std::optional<QString>> {
      ++opened;
      co_return std::nullopt;
    };
    RemoteManagerService::setHooks(hooks);
  }
  ~HostDocumentTooLarge() { RemoteManagerService::setHooks({}); }
  HostDocumentTooLarge(const HostDocumentTooLarge&) = delete;
  HostDocumentTooLarge& operator=(const HostDocumentTooLarge&) = delete;
};

struct RemotePair {
  std::unique_ptr<RemoteManagerService> host = loopbackService();
  std::unique_ptr<RemoteManagerService> controller = loopbackService();
  QString hostId;

  bool activate(const QString& address = QStringLiteral("127.0.0.1")) {
    host->setAddressProvider([address] { return address; });
    const auto [id, error] = QCoro::waitFor(host->activateServer(address));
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

// The object inside a Qt WebSocket that tells of the pings it receives (and answers by itself).
inline QObject* frameReaderOf(QWebSocket* socket) {
  for (QObject* child : socket->children())
    if (child->metaObject()->indexOfSignal("pingReceived(QByteArray)") >= 0) return child;
  return nullptr;
}

// A WebSocket peer driven by hand: what it received, and how its link closed.
struct RawPeer {
  QWebSocket socket;
  QStringList frames;
  bool closed = false;
  int closeCode = -1;
  QString closeReason;

  RawPeer() {
    QObject::connect(&socket, &QWebSocket::textMessageReceived, &socket, [this](const QString& f) { frames.append(f); });
    QObject::connect(&socket, &QWebSocket::disconnected, &socket, [this] {
      closed = true;
      closeCode = int(socket.closeCode());
      closeReason = socket.closeReason();
    });
  }
  // Qt loses the close reason a socket destroyed while open makes for itself.
  ~RawPeer() { socket.abort(); }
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

// A host of its own: it upgrades the link by hand, accepts the controller unless told not to, and
// then only sends what the test writes, never answering a ping.
class HandMadeHost {
 public:
  explicit HandMadeHost(bool accepts = true) {
    _server.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&_server, &QTcpServer::newConnection, &_server, [this, accepts] {
      socket = _server.nextPendingConnection();
      QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, accepts] {
        _request += socket->readAll();
        if (upgraded || !_request.contains("\r\n\r\n")) return;
        const int at = _request.indexOf("Sec-WebSocket-Key: ") + 19;
        const QByteArray key = _request.mid(at, _request.indexOf('\r', at) - at);
        const QByteArray accept =
            QCryptographicHash::hash(key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11", QCryptographicHash::Sha1).toBase64();
        socket->write("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: " +
                      accept + "\r\n\r\n");
        upgraded = true;
        if (!accepts) return;
        const QByteArray verdict =
            RemoteMessage{QString::fromLatin1(RemoteActions::clientInfoAccepted), Json::object()}.toJson().toUtf8();
        socket->write(textFrameHead(quint64(verdict.size())) + verdict);
      });
    });
  }
  QString hostId() const { return QStringLiteral("127.0.0.1:%1/ABCDEF").arg(_server.serverPort()); }
  // The head of one unmasked text frame of `length` bytes; its bytes follow as the test writes them.
  static QByteArray textFrameHead(quint64 length) {
    QByteArray head(1, char(0x81));
    const int bytes = length < 126 ? 0 : length <= 0xffff ? 2 : 8;
    head.append(char(bytes == 0 ? length : bytes == 2 ? 126 : 127));
    for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8) head.append(char((length >> shift) & 0xff));
    return head;
  }
  QTcpSocket* socket = nullptr;
  bool upgraded = false;

 private:
  QTcpServer _server;
  QByteArray _request;
};

}  // namespace TestSupport
