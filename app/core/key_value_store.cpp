#include "core/key_value_store.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLockFile>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <qcoro/qcorosignal.h>
#include <stdexcept>
#include "core/app_context.h"
#include "core/utils/atomic_file.h"
#include "core/utils/file_helper.h"

namespace {
QHash<QString, QPointer<KeyValueStore>>& openStores() {
  static QHash<QString, QPointer<KeyValueStore>> stores;
  return stores;
}

// A JSON object, or none when the bytes are not one. In the backup JSON null counts as an empty
// object; in the main file it means a damaged store, so the backup is consulted.
std::optional<Json> decodeObject(const QByteArray& bytes, bool nullIsEmpty) {
  try {
    Json value = Json::parse(bytes.constBegin(), bytes.constEnd());
    if (value.is_null() && nullIsEmpty) return Json::object();
    if (value.is_object()) return value;
  } catch (const std::exception&) {
  }
  return std::nullopt;
}

struct UnreadableFile : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::optional<QByteArray> readAll(const QString& path) {
  QFile file(path);
  if (!file.exists()) return QByteArray();
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  return file.readAll();
}

void writeAtomically(const QString& path, const QByteArray& bytes) { AtomicFile::writeOrThrow(path, bytes); }
}  // namespace

KeyValueStore::KeyValueStore(QString folder, QString name, QObject* parent)
    : QObject(parent), _folder(std::move(folder)), _name(std::move(name)) {
  _timer.setSingleShot(true);
  _timer.setInterval(defaultWriteDelayMs);
  connect(&_timer, &QTimer::timeout, this, &KeyValueStore::_startWrite);
  _writer.setMaxThreadCount(1);
  _writer.setObjectName(QStringLiteral("store-writer"));
  if (auto* app = QCoreApplication::instance())
    connect(app, &QCoreApplication::aboutToQuit, this, &KeyValueStore::flushPending);
}

// A write under way finishes first; what it reports back is dropped with the store.
KeyValueStore::~KeyValueStore() {
  _timer.stop();
  _writer.waitForDone();
}

KeyValueStore* KeyValueStore::open(const QString& folder, const QString& name) {
  const QString key = QDir(folder).absoluteFilePath(name);
  QPointer<KeyValueStore>& slot = openStores()[key];
  if (!slot) slot = new KeyValueStore(folder, name, QCoreApplication::instance());
  return slot;
}

QString KeyValueStore::mainPath() const { return QDir(_folder).filePath(_name + QStringLiteral(".gs")); }
QString KeyValueStore::backupPath() const { return QDir(_folder).filePath(_name + QStringLiteral(".bak")); }

void KeyValueStore::load() {
  _timer.stop();
  _awaitWorker();
  _map = Json::object();
  _recovery.reset();
  _loadWriteError.reset();
  if (!QDir().mkpath(_folder)) throw std::runtime_error("Cannot create the folder " + _folder.toStdString());
  _removeCutShortWrites();
  try {
    _loadFiles();
  } catch (const UnreadableFile&) {
    throw;  // nothing may be written over a file that could be neither read nor put aside
  } catch (const std::runtime_error& e) {
    // What could be read stays in memory, and the run goes on with it.
    _loadWriteError = QString::fromUtf8(e.what());
    _logWriteFailure(*_loadWriteError);
  }
}

void KeyValueStore::_loadFiles() {
  const std::optional<QByteArray> mainBytes = readAll(mainPath());
  std::optional<Json> failedCheck;
  if (mainBytes && !mainBytes->isEmpty()) {
    if (std::optional<Json> decoded = decodeObject(*mainBytes, false)) {
      if (!_check || _check(*decoded)) {
        _map = std::move(*decoded);
        _onDisk = *mainBytes;
        _writtenRevision = _revision;
        // A write cut short between the two files leaves the backup one change behind, and each
        // further cut would leave it one more: it catches up before anything else is written.
        if (readAll(backupPath()) != mainBytes) {
          try {
            _writeBackup(*mainBytes);
          } catch (const std::exception& e) {
            qWarning().noquote() << e.what();
          }
        }
        return;
      }
      failedCheck = std::move(decoded);
    }
  }
  const std::optional<QByteArray> backupBytes = readAll(backupPath());
  std::optional<Json> backup;
  if (backupBytes && !backupBytes->trimmed().isEmpty()) backup = decodeObject(*backupBytes, true);
  if (failedCheck) {
    // Valid JSON whose values cannot be read: only a backup that can be read does better, and
    // nothing is written before it is known to.
    if (!backup || !_check(*backup)) {
      _map = std::move(*failedCheck);
      _onDisk = *mainBytes;
      _writtenRevision = _revision;
      return;
    }
  }
  const bool mainDamaged = !mainBytes || !mainBytes->isEmpty();
  if (mainDamaged) qWarning().noquote() << "Corrupted box, recovering backup file";
  // Whatever the backup holds, the damaged main file is put aside before anything is written,
  // so what it held can still be looked at.
  if (mainDamaged) {
    _recovery = Recovery{};
    _recovery->keptCopy = mainBytes ? _keepUnreadableCopy(mainPath(), *mainBytes) : _moveUnreadableAside(mainPath());
  }

  // An empty main file may be a write cut short, so a good backup is preferred over starting afresh.
  if (backup) {
    const bool wasNull = backup->empty() && !backupBytes->trimmed().startsWith('{');
    _map = std::move(*backup);
    if (_recovery) _recovery->fromBackup = true;
    // The main file becomes the backup's exact bytes; the backup already holds them.
    if (wasNull) {
      flush();
    } else {
      _writeFiles(*backupBytes, *backupBytes);
      _onDisk = *backupBytes;
      _writtenRevision = _revision;
    }
    return;
  }
  if (backupBytes && !backupBytes->trimmed().isEmpty()) _keepUnreadableCopy(backupPath(), *backupBytes);
  if (mainDamaged) qWarning().noquote() << "Can not recover Corrupted box";
  flush();
}

QString KeyValueStore::_keptName(const QString& path) {
  const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
  return path + QStringLiteral(".unreadable-") + stamp;
}

QString KeyValueStore::_moveUnreadableAside(const QString& path) {
  // A file that cannot even be read cannot be copied: it is renamed, and nothing is written over it
  // when that fails too.
  const QString kept = _keptName(path);
  if (!QFile::rename(path, kept))
    throw UnreadableFile("Cannot read the store file " + path.toStdString() + " nor put it aside");
  qWarning().noquote() << "Kept the unreadable store file as" << kept;
  return kept;
}

QString KeyValueStore::_keepUnreadableCopy(const QString& path, const QByteArray& bytes) {
  const QString copy = _keptName(path);
  try {
    writeAtomically(copy, bytes);
    qWarning().noquote() << "Kept the unreadable store file as" << copy;
    return copy;
  } catch (const std::exception& e) {
    qWarning().noquote() << e.what();
  }
  return QString();
}

bool KeyValueStore::contains(const QString& key) const { return _map.contains(toStd(key)); }

std::optional<Json> KeyValueStore::read(const QString& key) const {
  const auto it = _map.find(toStd(key));
  if (it == _map.end()) return std::nullopt;
  return *it;
}

void KeyValueStore::write(const QString& key, Json value) {
  _map[toStd(key)] = std::move(value);
  _changed();
}

void KeyValueStore::remove(const QString& key) {
  _map.erase(toStd(key));
  _changed();
}

void KeyValueStore::setWriteDelay(int ms) { _timer.setInterval(ms); }

bool KeyValueStore::hasPendingFlush() const { return _writing || _timer.isActive(); }

void KeyValueStore::_changed() {
  ++_revision;
  // The delay runs from the first change of a burst, so a long burst is still written every delay;
  // a change made while a write is under way waits for it.
  if (!_writing && !_timer.isActive()) _timer.start();
}

void KeyValueStore::_startWrite() {
  _timer.stop();
  if (_writing || _revision == _writtenRevision) return;
  Outcome outcome;
  outcome.revision = _revision;
  outcome.bytes = QByteArray::fromStdString(dumpJsonStd(_map));
  // Changes that were undone before the delay ended leave the files as they are.
  if (outcome.bytes == _onDisk) {
    _writtenRevision = outcome.revision;
    Q_EMIT writeFinished(outcome.revision, QString());
    return;
  }
  _writing = true;
  _writer.start([this, outcome]() mutable {
    try {
      _writeFiles(outcome.bytes, outcome.bytes);
    } catch (const std::exception& e) {
      outcome.error = QString::fromUtf8(e.what());
    }
    QMetaObject::invokeMethod(this, [this, outcome] { _finishWrite(outcome); }, Qt::QueuedConnection);
  });
}

void KeyValueStore::_finishWrite(const Outcome& outcome) {
  _writing = false;
  if (outcome.error.isEmpty()) {
    _writtenRevision = std::max(_writtenRevision, outcome.revision);
    _onDisk = outcome.bytes;
    Q_EMIT flushed();
  } else {
    _logWriteFailure(outcome.error);
    Q_EMIT writeFailed(outcome.error, _waiters > 0);
  }
  Q_EMIT writeFinished(outcome.revision, outcome.error);
  if (_revision <= outcome.revision || _writing) return;
  // Changes made meanwhile: at once for someone waiting, else after the delay.
  if (_waiters > 0) _startWrite();
  else if (!_timer.isActive()) _timer.start();
}

void KeyValueStore::_logWriteFailure(const QString& error) const {
  CoreLog::e(QStringLiteral("The store ") + mainPath() + QStringLiteral(" was not written: ") + error);
}

void KeyValueStore::_awaitWorker() {
  _writer.waitForDone();
  // What the finished write reported back is taken in now, not on a later turn.
  QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

QCoro::Task<std::optional<QString>> KeyValueStore::writeNow() {
  const quint64 wanted = _revision;
  if (_writtenRevision >= wanted) co_return std::nullopt;
  QPointer<KeyValueStore> self(this);
  ++_waiters;
  _startWrite();
  std::optional<QString> failure;
  while (self && _writtenRevision < wanted) {
    const auto [revision, error] = co_await qCoro(this, &KeyValueStore::writeFinished);
    if (!self) break;
    if (revision >= wanted && !error.isEmpty()) {
      failure = error;
      break;
    }
  }
  if (!self) co_return QStringLiteral("The store was closed before it was written");
  --_waiters;
  co_return failure;
}

void KeyValueStore::flushPending() {
  _timer.stop();
  _awaitWorker();
  if (_revision == _writtenRevision) return;
  try {
    flush();
  } catch (const std::exception& e) {
    _logWriteFailure(QString::fromUtf8(e.what()));
  }
}

void KeyValueStore::flush() {
  _timer.stop();
  _awaitWorker();
  const quint64 revision = _revision;
  const QByteArray bytes = QByteArray::fromStdString(dumpJsonStd(_map));
  _writeFiles(bytes, bytes);
  _writtenRevision = revision;
  _onDisk = bytes;
  Q_EMIT flushed();
  Q_EMIT writeFinished(revision, QString());
}

void KeyValueStore::_writeFiles(const QByteArray& mainBytes, const QByteArray& backupBytes) {
  if (!QDir().mkpath(_folder)) throw std::runtime_error("Cannot create the folder " + _folder.toStdString());
  const std::unique_ptr<QLockFile> lock = _lock();
  writeAtomically(mainPath(), mainBytes);
  writeAtomically(backupPath(), backupBytes);
}

void KeyValueStore::_writeBackup(const QByteArray& bytes) {
  const std::unique_ptr<QLockFile> lock = _lock();
  writeAtomically(backupPath(), bytes);
}

void KeyValueStore::_removeCutShortWrites() {
  // An atomic write goes to "<file>.XXXXXX" first; a process killed in the middle of one leaves that
  // copy (the whole store, secrets too) behind. With the lock held no other write is under way.
  const QStringList written{_name + QStringLiteral(".gs"), _name + QStringLiteral(".bak")};
  QDir folder(_folder);
  auto leftovers = [&] { return FileHelper::cutShortCopies(_folder, written); };
  // Taking the lock syncs its file to the disk, which costs more than the rest of the start's file
  // work together: only a folder that holds such a copy is looked at again under the lock.
  if (leftovers().isEmpty()) return;
  std::unique_ptr<QLockFile> lock;
  try {
    lock = _lock();
  } catch (const std::exception&) {
    return;  // another instance is writing: its own start cleared them, or the next one will
  }
  for (const QString& file : leftovers()) folder.remove(file);
}

std::unique_ptr<QLockFile> KeyValueStore::_lock() const {
  // Another instance of the same profile must not interleave its writes with ours.
  const QString path = mainPath() + QStringLiteral(".lock");
  auto lock = std::make_unique<QLockFile>(path);
  lock->setStaleLockTime(10000);
  const QDeadlineTimer deadline(5000);
  while (!lock->tryLock(50)) {
    // Only a lock held by another writer is worth waiting for; a folder that cannot be written is not.
    if (lock->error() != QLockFile::LockFailedError)
      throw std::runtime_error("Cannot lock " + mainPath().toStdString() + ": the folder cannot be written to");
    if (deadline.hasExpired()) throw std::runtime_error("Cannot lock " + mainPath().toStdString());
    // A writer killed between creating its lock and naming itself in it leaves an empty lock, which
    // would count as held for the whole stale time; a live writer names itself at once.
    const QFileInfo info(path);
    if (info.exists() && info.size() == 0 && info.lastModified().msecsTo(QDateTime::currentDateTime()) > 200)
      lock->removeStaleLockFile();
  }
  return lock;
}
