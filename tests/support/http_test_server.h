#pragma once
// A small HTTP/1.1 server on 127.0.0.1 that answers queued canned replies, for network-client tests.
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QPair>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <memory>

namespace TestSupport {

struct HttpRequest {
  QByteArray method;
  QByteArray path;
  QMap<QByteArray, QByteArray> headers;  // names in lower case
  QByteArray body;
};

struct HttpReply {
  int status = 200;
  QByteArray reason = "OK";
  QByteArray body;
  QList<QPair<QByteArray, QByteArray>> headers;
  bool withLength = true;  // without it the body ends when the connection closes
  int chunks = 1;          // the body is written in this many pieces ...
  int chunkDelayMs = 0;    // ... this far apart, the first after one delay as well when > 0
  int headerDelayMs = 0;   // wait before the status line
  qint64 closeAfter = -1;  // cut the connection after this many body bytes
  qint64 stallAfter = -1;  // send this many body bytes, then nothing, and keep the connection open
  bool silent = false;     // take the request and never answer
};

class HttpTestServer {
 public:
  HttpTestServer() {
    _server.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&_server, &QTcpServer::newConnection, &_server, [this] {
      while (QTcpSocket* socket = _server.nextPendingConnection()) _accept(socket);
    });
  }
  bool isListening() const { return _server.isListening(); }
  quint16 port() const { return _server.serverPort(); }
  QString apiUrl() const { return QStringLiteral("http://127.0.0.1:%1/api/v1/").arg(port()); }

  // Replies go out in order, one per request; a request beyond the queue gets a 500.
  void enqueue(HttpReply reply) { _queue.append(std::move(reply)); }
  const QList<HttpRequest>& requests() const { return _requests; }

 private:
  void _accept(QTcpSocket* socket) {
    auto buffer = std::make_shared<QByteArray>();
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
      buffer->append(socket->readAll());
      const qsizetype headerEnd = buffer->indexOf("\r\n\r\n");
      if (headerEnd < 0) return;
      HttpRequest request;
      const QList<QByteArray> lines = buffer->left(headerEnd).split('\n');
      const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
      request.method = first.value(0);
      request.path = first.value(1);
      for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0) request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
      }
      const qsizetype length = request.headers.value("content-length", "0").toLongLong();
      if (buffer->size() < headerEnd + 4 + length) return;
      request.body = buffer->mid(headerEnd + 4, length);
      buffer->clear();
      _requests.append(request);
      HttpReply reply;
      if (_queue.isEmpty()) reply.status = 500, reply.reason = "No reply queued";
      else reply = _queue.takeFirst();
      if (!reply.silent) QTimer::singleShot(reply.headerDelayMs, socket, [socket, reply] { _answer(socket, reply); });
    });
  }

  static void _answer(QTcpSocket* socket, const HttpReply& reply) {
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reply.reason + "\r\n";
    if (reply.withLength) head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    for (const auto& [name, value] : reply.headers) head += name + ": " + value + "\r\n";
    head += "Connection: close\r\n\r\n";
    socket->write(head);
    if (reply.stallAfter >= 0) {
      socket->write(reply.body.left(reply.stallAfter));
      socket->flush();
      return;
    }
    const QByteArray body = reply.closeAfter >= 0 ? reply.body.left(reply.closeAfter) : reply.body;
    const int chunks = qMax(1, reply.chunks);
    const qsizetype piece = (body.size() + chunks - 1) / chunks;
    for (int i = 0; i < chunks; ++i) {
      QTimer::singleShot(reply.chunkDelayMs * (reply.chunkDelayMs > 0 ? i + 1 : 0), socket, [socket, body, piece, i, chunks] {
        socket->write(body.mid(i * piece, piece));
        socket->flush();
        if (i == chunks - 1) socket->disconnectFromHost();
      });
    }
  }

  QTcpServer _server;
  QList<HttpReply> _queue;
  QList<HttpRequest> _requests;
};

}  // namespace TestSupport
