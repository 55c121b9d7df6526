/*
 * Starts one Xvfb server on the first display number from 150 to 199 that has neither a lock file
 * nor a socket. It keeps the server's pid for the destructor, which terminates and reaps it. The
 * display string stays empty when no number worked.
 */
#pragma once
// A private virtual X screen for the benchmarks that measure under X: started on a free display
// number, stopped when the object goes.
#include <QFile>
#include <QString>
#include <QThread>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

class BenchXvfb {
 public:
  explicit BenchXvfb(const char* screen = "1280x900x24") {
    // The loop stops once _pid is set, so at most one server is kept.
    for (int n = 150; n < 200 && _pid <= 0; ++n) {
      if (QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)) || QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)))
        continue;
      const std::string display = ":" + std::to_string(n);
      const char* argv[] = {"Xvfb", display.c_str(), "-screen", "0", screen, "-nolisten", "tcp", nullptr};
      posix_spawn_file_actions_t actions;
      posix_spawn_file_actions_init(&actions);
      posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
      posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
      pid_t pid = 0;
      const int failed = posix_spawnp(&pid, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ);
      posix_spawn_file_actions_destroy(&actions);
      // A spawn failure, such as no Xvfb on the path, abandons every remaining number, not just
      // this one.
      if (failed) return;
      const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(n);
      // Waits up to 100 polls of 50 ms, five seconds in all, for the server to create its socket.
      for (int i = 0; i < 100 && !QFile::exists(socket); ++i) QThread::msleep(50);
      if (!QFile::exists(socket)) {
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
        // A server that never made its socket is terminated and reaped before the next number is
        // tried.
        continue;
      }
      _pid = pid;
      _display = display;
    }
  }
  ~BenchXvfb() {
    if (_pid > 0) {
      ::kill(_pid, SIGTERM);
      ::waitpid(_pid, nullptr, 0);
    }
  }
  // Copies are deleted so that only one object ever terminates the server.
  BenchXvfb(const BenchXvfb&) = delete;
  BenchXvfb& operator=(const BenchXvfb&) = delete;

  bool isRunning() const { return _pid > 0; }
  const std::string& display() const { return _display; }

 private:
  pid_t _pid = -1;
  std::string _display;
};
