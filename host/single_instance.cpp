#include "single_instance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QThread>

namespace {
constexpr char showRequest[] = "show\n";
}

SingleInstance::SingleInstance(QString name, QString folder, QObject* parent)
    : QObject(parent), _name(std::move(name)), _folder(std::move(folder)) {}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::keyFor(const QString& desktopEntry, const QString& home) {
  const QByteArray digest = QCryptographicHash::hash(QDir::cleanPath(home).toUtf8(), QCryptographicHash::Sha256).toHex();
  return desktopEntry + QLatin1Char('-') + QString::fromLatin1(digest.left(16));
}

bool SingleInstance::claim() {
  QDir().mkpath(_folder);
  _lock = std::make_unique<QLockFile>(QDir(_folder).filePath(_name + QStringLiteral(".lock")));
  // A lock whose process has gone is taken over at once; a live one is never stale by age.
  _lock->setStaleLockTime(0);
  if (!_lock->tryLock(0)) {
    if (_lock->error() == QLockFile::LockFailedError) return false;
    // A folder where no lock can be made: nothing to share it with either.
    return true;
  }
  _server = new QLocalServer(this);
  _server->setSocketOptions(QLocalServer::UserAccessOption);
  const QString socket = QDir(_folder).filePath(_name + QStringLiteral(".socket"));
  // With the lock held, a socket file left there belongs to a copy that has gone.
  QLocalServer::removeServer(socket);
  connect(_server, &QLocalServer::newConnection, this, &SingleInstance::_accept);
  _server->listen(socket);
  return true;
}

void SingleInstance::_accept() {
  while (QLocalSocket* peer = _server->nextPendingConnection()) {
    connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
    connect(peer, &QLocalSocket::readyRead, this, [this, peer] {
      // Only the one request is known; anything else from the peer is dropped unread.
      const QByteArray line = peer->readLine(16);
      if (line == showRequest) {
        peer->write("ok\n");
        peer->flush();
        Q_EMIT showRequested();
      }
      peer->disconnectFromServer();
    });
  }
}

bool SingleInstance::askRunningCopyToShow(int timeoutMs) {
  const QString socket = QDir(_folder).filePath(_name + QStringLiteral(".socket"));
  const QDeadlineTimer deadline(timeoutMs);
  // The first copy may still be starting: its socket follows its lock within moments.
  while (!deadline.hasExpired()) {
    QLocalSocket peer;
    peer.connectToServer(socket);
    if (peer.waitForConnected(int(std::max<qint64>(1, deadline.remainingTime())))) {
      peer.write(showRequest);
      if (!peer.waitForBytesWritten(int(std::max<qint64>(1, deadline.remainingTime())))) return false;
      return peer.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime()))) && peer.readLine(16) == "ok\n";
    }
    QThread::msleep(50);
  }
  return false;
}
