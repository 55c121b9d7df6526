#pragma once
// One copy of each edition per home: the first start claims a lock and listens on a local socket in
// the runtime folder; a later start asks it to bring its window forward and ends. Two copies on one
// home would each trim the other's log and write the whole settings over the other's changes.
#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;
class QLockFile;

class SingleInstance : public QObject {
  Q_OBJECT
 public:
  // name: what the lock and the socket are called (see keyFor); folder: where they are.
  SingleInstance(QString name, QString folder, QObject* parent = nullptr);
  ~SingleInstance() override;

  // "<desktop entry>-<digest of the home folder>": each edition and each home has its own.
  static QString keyFor(const QString& desktopEntry, const QString& home);

  // True when this is the one copy (the lock is ours, or a dead copy's lock was taken over).
  bool claim();
  // Asks the copy that holds the lock to show itself; false when it could not be reached in time.
  bool askRunningCopyToShow(int timeoutMs = 3000);

 Q_SIGNALS:
  // A later start asked for the window.
  void showRequested();

 private:
  void _accept();

  QString _name;
  QString _folder;
  std::unique_ptr<QLockFile> _lock;
  QLocalServer* _server = nullptr;
};
