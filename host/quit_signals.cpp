/*
 * Installs onSignal for the three watched signals, which only writes each signal's number into a
 * socket pair. A socket notifier then reads those numbers on the event loop and hands each one to
 * the handler. The pair is shared by every instance, and the destructor restores the default
 * action.
 */
#include "quit_signals.h"

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
constexpr int watched[] = {SIGTERM, SIGINT, SIGHUP};
int pipeEnds[2] = {-1, -1};  // [0] read on the event loop, [1] written by the handler

void onSignal(int signal) {
  // Only what is safe in a signal handler: one write, errno kept for the code it interrupted.
  const int saved = errno;
  // Each watched signal number fits in the single byte sent.
  const unsigned char number = static_cast<unsigned char>(signal);
  [[maybe_unused]] const ssize_t written = ::write(pipeEnds[1], &number, 1);
  errno = saved;
}
}  // namespace

QuitSignals::QuitSignals(Handler handler, QObject* parent) : QObject(parent), _handler(std::move(handler)) {
  // A later instance reuses the existing pair. If the pair cannot be made, no handler is installed
  // and the signals keep ending the process.
  if (pipeEnds[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, pipeEnds) != 0) return;
  _notifier = new QSocketNotifier(pipeEnds[0], QSocketNotifier::Read, this);
  connect(_notifier, &QSocketNotifier::activated, this, &QuitSignals::_read);
  struct sigaction action {};
  action.sa_handler = &onSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int signal : watched) ::sigaction(signal, &action, nullptr);
}

QuitSignals::~QuitSignals() {
  for (const int signal : watched) ::signal(signal, SIG_DFL);
}

QString QuitSignals::name(int signal) {
  switch (signal) {
    case SIGTERM: return QStringLiteral("SIGTERM");
    case SIGINT: return QStringLiteral("SIGINT");
    case SIGHUP: return QStringLiteral("SIGHUP");
    default: return QStringLiteral("signal %1").arg(signal);
  }
}

void QuitSignals::_read() {
  unsigned char number = 0;
  // The read end is non-blocking, so this loop drains every queued byte, handling several signals
  // from one activation, and stops once nothing is left.
  while (::read(pipeEnds[0], &number, 1) == 1)
    if (_handler) _handler(number);
}
