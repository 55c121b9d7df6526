#pragma once
// What the peer of one link costs this device, and whether it is still there. Qt answers each of
// the peer's pings by itself, whether or not the peer ever reads the answers: the pings a second
// are counted, what waits to be written to the link (those answers included) is held to a cap, and
// a ping is no sign of life. Past either limit the link is over, once.
#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <functional>

class QAbstractSocket;
class QWebSocket;

class RemoteLinkWatch : public QObject {
  Q_OBJECT
 public:
  // What shows that the peer is there: its frames, its answers to ask(), and its taking more of
  // what this side sends; with anyBytes also every byte of its, so that one large frame coming slowly counts
  // before it is whole.
  enum class Heard { frames, anyBytes };
  using Overrun = std::function<void(const QString& why)>;

  // transport: the socket under the WebSocket, when known. overrun runs once, with the reason.
  RemoteLinkWatch(QWebSocket* socket, QAbstractSocket* transport, Heard heard, int pingsPerSecond, qint64 queueCap,
                  Overrun overrun);

  // Pings the peer with a payload it cannot guess; its WebSocket's answer is a sign of it.
  void ask();
  void setQueueCap(qint64 bytes) { _queueCap = bytes; }
  qint64 queueCap() const { return _queueCap; }
  // False, and the overrun told, once more waits to be written than the cap.
  bool checkQueue();
  qint64 silentForMs() const { return _heard.elapsed(); }
  // Qt's frame reader tells of the peer's pings (it does in the Qt this is built with); without it
  // only the cap holds them.
  bool seesPings() const { return _seesPings; }

 private Q_SLOTS:
  void _onPing();

 private:
  void _over(const QString& why);

  QWebSocket* _socket;
  QElapsedTimer _heard, _pingWindow;
  QByteArray _asked;
  int _pings = 0;
  int _pingsPerSecond;
  qint64 _queueCap;
  Overrun _overrun;
  bool _isOver = false;
  bool _seesPings = false;
};
