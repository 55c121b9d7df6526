#pragma once
// One tick per displayed frame: the display-paced ticker of the application and a manual one
// that tests step by hand.
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include "app_export.h"

class QSocketNotifier;
class QWindow;

class APP_EXPORT FrameTicker : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  virtual void start() = 0;
  virtual void stop() = 0;
  virtual bool isActive() const = 0;

 Q_SIGNALS:
  // elapsedMs counts from start().
  void ticked(qint64 elapsedMs);
};

// Tests advance this one: each advance() is one frame.
class APP_EXPORT ManualFrameTicker : public FrameTicker {
  Q_OBJECT
 public:
  using FrameTicker::FrameTicker;
  void start() override;
  void stop() override { _active = false; }
  bool isActive() const override { return _active; }
  // Emits one tick, elapsedMs later than the previous one; nothing while stopped.
  void advance(qint64 elapsedMs = 16);

 private:
  bool _active = false;
  qint64 _elapsedMs = 0;
};

// Ticks on the window's update requests where the platform paces them by the display
// (Wayland frame callbacks, macOS display link); elsewhere, with no window, or while the
// display stops delivering frames, a precise timer at the screen's refresh rate stands in.
class APP_EXPORT DisplayFrameTicker : public FrameTicker {
  Q_OBJECT
 public:
  enum class Pacing { Automatic, Display, Timer };
  explicit DisplayFrameTicker(QWindow* window, QObject* parent = nullptr, Pacing pacing = Pacing::Automatic);
  ~DisplayFrameTicker() override;

  void start() override;
  void stop() override;
  bool isActive() const override { return _active; }
  // The pacing in use once started: Display or Timer.
  Pacing pacing() const { return _pacing; }
  double framesPerSecond() const;
  // Whether QWindow::requestUpdate() follows the display on this platform plugin.
  static bool platformPacesUpdates(const QString& platformName);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void _tick();
  void _scheduleTimer();
  void _onTimer();
  void _disarm();

  QPointer<QWindow> _window;
  Pacing _requested;
  Pacing _pacing = Pacing::Timer;
  bool _active = false;
  QElapsedTimer _sinceStart;
  QTimer _timer;
  // Where the system has one, a timer file that wakes the event loop at the frame's deadline to the
  // microsecond; Qt's own timers round to whole milliseconds.
  int _timerFd = -1;
  QSocketNotifier* _timerNotifier = nullptr;
  qint64 _startMonotonicNs = 0;
  qint64 _periodNs = 0;
  qint64 _nextDeadlineNs = 0;
};
