#include "remote_link_watch.h"

#include <QAbstractSocket>
#include <QMetaMethod>
#include <QRandomGenerator>
#include <QWebSocket>

namespace {
// QWebSocket tells of pongs but not of pings, which it answers itself. Its frame reader, a child
// object of its own, does: its signal is taken by name, so that a Qt without it only leaves the
// pings uncounted (the queue's cap still holds their answers), and a test shows which it is.
QObject* frameReaderOf(QWebSocket* socket) {
  for (QObject* child : socket->children())
    if (child->metaObject()->indexOfSignal("pingReceived(QByteArray)") >= 0) return child;
  return nullptr;
}
}  // namespace

RemoteLinkWatch::RemoteLinkWatch(QWebSocket* socket, QAbstractSocket* transport, Heard heard, int pingsPerSecond,
                                 qint64 queueCap, Overrun overrun)
    : QObject(socket), _socket(socket), _pingsPerSecond(pingsPerSecond), _queueCap(queueCap), _overrun(std::move(overrun)) {
  _heard.start();
  _pingWindow.start();
  auto hear = [this] { _heard.restart(); };
  connect(socket, &QWebSocket::textFrameReceived, this, hear);
  connect(socket, &QWebSocket::binaryFrameReceived, this, hear);
  // Only the answer to this side's own question: a pong that a peer sends unasked, or one that
  // answers an older ping, shows nothing of it reading.
  connect(socket, &QWebSocket::pong, this, [this](quint64, const QByteArray& payload) {
    if (!_asked.isEmpty() && payload == _asked) _heard.restart();
  });
  // A peer that takes more of a large message is there: its answers wait behind that message.
  connect(socket, &QWebSocket::bytesWritten, this, [this] {
    if (_socket->bytesToWrite() > 0) _heard.restart();
  });
  if (transport) {
    // After the WebSocket has read the batch (it was connected first): the answers it wrote are
    // in the queue by now.
    connect(transport, &QAbstractSocket::readyRead, this, [this, heard, hear] {
      if (heard == Heard::anyBytes) hear();
      checkQueue();
    });
  }
  if (QObject* reader = frameReaderOf(socket))
    _seesPings = connect(reader, SIGNAL(pingReceived(QByteArray)), this, SLOT(_onPing()));
}

void RemoteLinkWatch::ask() {
  _asked = QByteArray::number(QRandomGenerator::global()->generate64(), 16);
  _socket->ping(_asked);
}

bool RemoteLinkWatch::checkQueue() {
  if (_isOver) return false;
  const qint64 queued = _socket->bytesToWrite();
  if (queued <= _queueCap) return true;
  _over(QStringLiteral("%1 bytes wait to be sent, more than %2").arg(queued).arg(_queueCap));
  return false;
}

void RemoteLinkWatch::_onPing() {
  if (_isOver) return;
  if (_pingWindow.elapsed() >= 1000) {
    _pingWindow.restart();
    _pings = 0;
  }
  if (++_pings > _pingsPerSecond) return _over(QStringLiteral("more than %1 pings in a second").arg(_pingsPerSecond));
  checkQueue();
}

void RemoteLinkWatch::_over(const QString& why) {
  _isOver = true;
  if (_overrun) _overrun(why);
}
