#pragma once
// Turns SIGTERM, SIGINT and SIGHUP (a logout, a shutdown, a closed terminal) into a quit through the
// event loop, so that what waits to be written is written and the log is closed. The handler of the
// signal only writes its number into a pipe; a socket notifier reads it on the event loop.
#include <QObject>
#include <functional>

class QSocketNotifier;

class QuitSignals : public QObject {
  Q_OBJECT
 public:
  // handler runs on the event loop, once per signal received, with the signal's number.
  using Handler = std::function<void(int signal)>;
  explicit QuitSignals(Handler handler, QObject* parent = nullptr);
  // The signals end the process at once again.
  ~QuitSignals() override;

  // "SIGTERM", "SIGINT", "SIGHUP".
  static QString name(int signal);

 private:
  void _read();

  Handler _handler;
  QSocketNotifier* _notifier = nullptr;
};
