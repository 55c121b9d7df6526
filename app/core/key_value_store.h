#pragma once
// A small key-value container kept as one JSON file with a backup copy; every change rewrites
// both files atomically, the backup after the main file.
#include <QObject>
#include <QString>
#include <memory>
#include <optional>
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
  void load();

  bool contains(const QString& key) const;
  std::optional<Json> read(const QString& key) const;
  // Visible to reads at once; the files are rewritten once at the end of this event-loop turn.
  void write(const QString& key, Json value);
  void remove(const QString& key);

  // Writes pending changes now (also run when the application quits).
  void flushPending();
  bool hasPendingFlush() const { return _flushScheduled; }
  // Rewrites both files from memory; throws std::runtime_error when a file cannot be written.
  void flush();

  QString mainPath() const;
  QString backupPath() const;
  const Json& contents() const { return _map; }

 Q_SIGNALS:
  void flushed();

 private:
  void _scheduleFlush();
  void _writeFiles(const QByteArray& mainBytes, const QByteArray& backupBytes);
  void _writeBackup(const QByteArray& bytes);
  std::unique_ptr<QLockFile> _lock() const;
  void _removeCutShortWrites();
  void _keepUnreadableCopy(const QString& path, const QByteArray& bytes);
  void _moveUnreadableAside(const QString& path);
  static QString _keptName(const QString& path);

  QString _folder;
  QString _name;
  Json _map = Json::object();
  bool _flushScheduled = false;
};
