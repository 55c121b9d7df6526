#include "core/frame_ticker.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <QSocketNotifier>
#include <algorithm>
#include <cmath>
#ifdef Q_OS_LINUX
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>
#endif

namespace {
constexpr double defaultFramesPerSecond = 60;
// Without a display frame for this many periods (hidden window, nothing committed), the
// timer keeps the ticks going until the display delivers again.
constexpr int displaySilencePeriods = 4;
constexpr qint64 nsPerMs = 1'000'000;

qint64 monotonicNs() {
#ifdef Q_OS_LINUX
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
#else
  return 0;
#endif
}
}  // namespace

void ManualFrameTicker::start() {
  _active = true;
  _elapsedMs = 0;
}

void ManualFrameTicker::advance(qint64 elapsedMs) {
  if (!_active) return;
  _elapsedMs += elapsedMs;
  Q_EMIT ticked(_elapsedMs);
}

DisplayFrameTicker::DisplayFrameTicker(QWindow* window, QObject* parent, Pacing pacing)
    : FrameTicker(parent), _window(window), _requested(pacing), _timer(this) {
  _timer.setSingleShot(true);
  _timer.setTimerType(Qt::PreciseTimer);
  connect(&_timer, &QTimer::timeout, this, &DisplayFrameTicker::_onTimer);
#ifdef Q_OS_LINUX
  _timerFd = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
  if (_timerFd >= 0) {
    _timerNotifier = new QSocketNotifier(qintptr(_timerFd), QSocketNotifier::Read, this);
    connect(_timerNotifier, &QSocketNotifier::activated, this, [this] {
      quint64 expirations = 0;
      [[maybe_unused]] const auto n = ::read(_timerFd, &expirations, sizeof expirations);
      _onTimer();
    });
  }
#endif
}

DisplayFrameTicker::~DisplayFrameTicker() {
  stop();
#ifdef Q_OS_LINUX
  delete _timerNotifier;
  if (_timerFd >= 0) ::close(_timerFd);
#endif
}

bool DisplayFrameTicker::platformPacesUpdates(const QString& platformName) {
  // Measured with Qt 6.4: xcb (also under Xvfb) and offscreen deliver update requests from a
  // generic 5 ms timer, about 180 per second, unrelated to the display's refresh.
  return platformName.startsWith(QLatin1String("wayland")) || platformName == QLatin1String("cocoa") ||
         platformName == QLatin1String("ios");
}

double DisplayFrameTicker::framesPerSecond() const {
  QScreen* screen = _window ? _window->screen() : nullptr;
  if (!screen) screen = QGuiApplication::primaryScreen();
  const double rate = screen ? screen->refreshRate() : 0;
  return std::isfinite(rate) && rate >= 1 && rate <= 1000 ? rate : defaultFramesPerSecond;
}

void DisplayFrameTicker::start() {
  if (_active) return;
  _active = true;
  _sinceStart.start();
  _startMonotonicNs = monotonicNs();
  _periodNs = static_cast<qint64>(1e9 / framesPerSecond());
  const bool displayWanted = _requested == Pacing::Display ||
                             (_requested == Pacing::Automatic && platformPacesUpdates(QGuiApplication::platformName()));
  _pacing = displayWanted && _window ? Pacing::Display : Pacing::Timer;
  _nextDeadlineNs = _periodNs;
  if (_pacing == Pacing::Display) {
    _window->installEventFilter(this);
    _window->requestUpdate();
    _nextDeadlineNs = displaySilencePeriods * _periodNs;
  }
  _scheduleTimer();
}

void DisplayFrameTicker::stop() {
  if (!_active) return;
  _active = false;
  _disarm();
  if (_window) _window->removeEventFilter(this);
}

bool DisplayFrameTicker::eventFilter(QObject* watched, QEvent* event) {
  if (_active && watched == _window && event->type() == QEvent::UpdateRequest) {
    // The window still handles the request itself (it paints the frame right after this tick).
    _nextDeadlineNs = _sinceStart.nsecsElapsed() + displaySilencePeriods * _periodNs;
    QPointer<DisplayFrameTicker> self(this);
    _tick();
    if (self && _active && _window) {
      _window->requestUpdate();
      _scheduleTimer();
    }
  }
  return FrameTicker::eventFilter(watched, event);
}

void DisplayFrameTicker::_tick() { Q_EMIT ticked(_sinceStart.elapsed()); }

void DisplayFrameTicker::_scheduleTimer() {
#ifdef Q_OS_LINUX
  if (_timerFd >= 0) {
    const qint64 deadline = _startMonotonicNs + _nextDeadlineNs;
    itimerspec when{};
    when.it_value.tv_sec = deadline / 1'000'000'000;
    when.it_value.tv_nsec = deadline % 1'000'000'000;
    if (timerfd_settime(_timerFd, TFD_TIMER_ABSTIME, &when, nullptr) == 0) return;
  }
#endif
  const qint64 remainingNs = std::max<qint64>(_nextDeadlineNs - _sinceStart.nsecsElapsed(), 0);
  // Rounded up so that a frame never comes early; the deadlines keep the mean rate exact.
  _timer.start(static_cast<int>((remainingNs + nsPerMs - 1) / nsPerMs));
}

void DisplayFrameTicker::_disarm() {
  _timer.stop();
#ifdef Q_OS_LINUX
  if (_timerFd >= 0) {
    const itimerspec off{};
    timerfd_settime(_timerFd, 0, &off, nullptr);
    quint64 expirations = 0;
    [[maybe_unused]] const auto n = ::read(_timerFd, &expirations, sizeof expirations);  // a pending expiry goes too
  }
#endif
}

void DisplayFrameTicker::_onTimer() {
  if (!_active) return;
  QPointer<DisplayFrameTicker> self(this);
  _tick();
  if (!self || !_active) return;
  const qint64 now = _sinceStart.nsecsElapsed();
  _nextDeadlineNs += _periodNs;
  // After a stall, pick up from now instead of firing a burst of catch-up frames.
  if (_nextDeadlineNs <= now) _nextDeadlineNs = now + _periodNs;
  // A display that fell silent gets asked again; its next frame takes over the pacing.
  if (_pacing == Pacing::Display && _window) _window->requestUpdate();
  _scheduleTimer();
}
