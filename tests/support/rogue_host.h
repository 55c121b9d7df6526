#pragma once
// A host of its own on 127.0.0.1 that accepts any code and sends whatever a test tells it, as a
// device on the network that pretends to be a Kestrivane host would.
#include <QHostAddress>
#include <QPointer>
#include <QWebSocket>
#include <QWebSocketServer>
#include <memory>
#include "support/remote_pair.h"

namespace TestSupport {

struct RogueHost {
  QWebSocketServer server{QStringLiteral("rogue"), QWebSocketServer::NonSecureMode};
  QPointer<QWebSocket> link;  // the controller's, once it has come
  QStringList frames;         // what the controller sent

  RogueHost() {
    server.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server, &QWebSocketServer::newConnection, &server, [this] {
      QWebSocket* socket = server.nextPendingConnection();
      socket->setParent(&server);
      link = socket;
      QObject::connect(socket, &QWebSocket::textMessageReceived, socket, [this, socket](const QString& f) {
        frames.append(f);
        // Whoever it is, it is let in.
        if (f.contains(QLatin1String(RemoteActions::clientInfoResponse)))
          socket->sendTextMessage(RemoteMessage{QString::fromLatin1(RemoteActions::clientInfoAccepted), Json::object()}.toJson());
      });
      // The first thing a host says: it then learns who is on the link.
      socket->sendTextMessage(RemoteMessage{QString::fromLatin1(RemoteActions::clientInfoRequest), Json::object()}.toJson());
    });
  }
  // Any code passes here.
  QString hostId() const { return QStringLiteral("127.0.0.1:%1/RGUE27").arg(server.serverPort()); }

  bool received(const char* action) const {
    for (const QString& f : frames)
      if (f.contains(QLatin1String(action))) return true;
    return false;
  }
  // The file the controller sent on this link, as it came.
  Json sentPayload(const QString& path) const {
    for (const QString& f : frames) {
      const Json envelope = parseJson(f);
      if (envelope.value("action", std::string()) == RemoteActions::remoteSendDocumentRequest &&
          envelope.at("payload").value("path", std::string()) == toStd(path))
        return envelope.at("payload");
    }
    return nullptr;
  }
  void sendSaveRequest(const QString& path, const QByteArray& bytes) {
    Json payload = Json::object();
    payload["path"] = toStd(path);
    payload["name"] = toStd(path.section(QLatin1Char('/'), -1));
    payload["bytes"] = bytes.toBase64().toStdString();
    if (link)
      link->sendTextMessage(
          RemoteMessage{QString::fromLatin1(RemoteActions::serverSaveRemoteDocumentRequest), payload}.toJson());
  }
  // Answers a sent document as a host does, so that the sender's wait ends.
  void answerSentDocument() {
    Json answer = Json::object();
    answer["errorMessage"] = nullptr;
    if (link)
      link->sendTextMessage(RemoteMessage{QString::fromLatin1(RemoteActions::remoteSendDocumentResponse), answer}.toJson());
  }
};

}  // namespace TestSupport
