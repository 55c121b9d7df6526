#pragma once
// A small key-value container kept as one JSON file with a backup copy. Changes are seen by reads
// at once; the files follow within a short delay, rewritten atomically (the backup after the main
// file) on a worker thread, so a burst of changes costs one write and never holds the event loop.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include "app_export.h"
#include "core/json_util.h"

class QLockFile;

class APP_EXPORT KeyValueStore : public QObject {
  Q_OBJECT
 public:
  // Files: <folder>/<name>.gs and <folder>/<name>.bak.
  KeyValueStore(QString folder, QString name, QObject* parent = nullptr);
  ~KeyValueStore() override;

  // The same folder and name always give the same store during a run.
  static KeyValueStore* open(const QString& folder, const QString& name);

  // Reads the main file, falling back to the backup when the main file is empty, unreadable or
  // not a JSON object (null included). A damaged main file is kept beside the store first.
  // A fresh store, or one that could not be recovered, is written as "{}" at once; a backup that
  // differs from a good main file is brought up to date, and copies that writes cut short by a
  // crash left behind are removed.
  // A write that load() cannot make (a folder that cannot be written to) leaves the store working in
  // memory: loadWriteError() says why.
  void load();

  // A check of what the main file holds beyond being a JSON object, set before load(): contents
  // that fail it count as damaged, so a backup that passes takes their place.
  using ContentCheck = std::function<bool(const Json&)>;
  void setContentCheck(ContentCheck check) { _check = std::move(check); }
  // What load() did about a damaged main file: the copy of what could not be read, and whether the
  // backup took its place (else the store started empty). None when the main file was sound.
  struct Recovery {
    bool fromBackup = false;
    QString keptCopy;  // empty: no copy could be kept
  };
  const std::optional<Recovery>& recovery() const { return _recovery; }
  const std::optional<QString>& loadWriteError() const { return _loadWriteError; }

  bool contains(const QString& key) const;
  std::optional<Json> read(const QString& key) const;
  // Visible to reads at once; the files are rewritten once the write delay has passed, with
  // whatever the store holds by then (the last value wins).
  void write(const QString& key, Json value);
  void remove(const QString& key);

  static constexpr int defaultWriteDelayMs = 300;
  void setWriteDelay(int ms);
  int writeDelay() const { return _timer.interval(); }

  // Starts the write of everything held now without waiting for the delay, and completes once it
  // is on disk: none then, else why it could not be written.
  QCoro::Task<std::optional<QString>> writeNow();
  // Writes what is pending on this thread, after a write under way (run when the application
  // quits); a failure is logged.
  void flushPending();
  // A change that is not on disk yet, or a write under way.
  bool hasPendingFlush() const;
  // Rewrites both files from memory on this thread; throws std::runtime_error when a file cannot
  // be written.
  void flush();

  QString mainPath() const;
  QString backupPath() const;
  const Json& contents() const { return _map; }

 Q_SIGNALS:
  void flushed();
  // A write that failed; awaited when a writeNow() caller is told of it.
  void writeFailed(const QString& reason, bool awaited);
  // Every write that ended, with the change it brought to disk (or failed to): changes are counted
  // from 1, one per write() or remove() on this object.
  void writeFinished(quint64 revision, const QString& error);

 private:
  struct Outcome {
    quint64 revision = 0;
    QByteArray bytes;
    QString error;  // empty: written
  };
  void _changed();
  void _startWrite();
  void _finishWrite(const Outcome& outcome);
  void _awaitWorker();
  void _logWriteFailure(const QString& error) const;
  void _writeFiles(const QByteArray& mainBytes, const QByteArray& backupBytes);
  void _writeBackup(const QByteArray& bytes);
  std::unique_ptr<QLockFile> _lock() const;
  void _removeCutShortWrites();
  QString _keepUnreadableCopy(const QString& path, const QByteArray& bytes);
  QString _moveUnreadableAside(const QString& path);
  void _loadFiles();
  static QString _keptName(const QString& path);

  QString _folder;
  QString _name;
  Json _map = Json::object();
  QTimer _timer;
  // One writer, so that writes reach the disk in the order they were made.
  QThreadPool _writer;
  quint64 _revision = 0;         // counts the changes
  quint64 _writtenRevision = 0;  // the last change on disk
  bool _writing = false;
  int _waiters = 0;
  QByteArray _onDisk;  // what the main file holds, as far as this store knows
  ContentCheck _check;
  std::optional<Recovery> _recovery;
  std::optional<QString> _loadWriteError;
};
