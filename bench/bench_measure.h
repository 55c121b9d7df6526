#pragma once
// What a benchmark measures: time spent, the process's memory (as it stands, or once freed memory
// is handed back, and at its peak) and a folder on disk; and the event loop run until a condition holds.
#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <functional>
#include <malloc.h>
#include <unistd.h>

// The milliseconds since the clock started, to the nanosecond.
inline double msSince(const QElapsedTimer& clock) { return double(clock.nsecsElapsed()) / 1e6; }

// Runs the event loop until done() holds or ms pass; answers done().
inline bool waitFor(const std::function<bool()>& done, int ms = 30000) {
  QElapsedTimer limit;
  limit.start();
  while (!done() && limit.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  return done();
}

// A "VmHWM:" or "VmRSS:" figure of /proc/self/status, in MB, as it stands (nothing handed back first).
inline double statusMb(const char* key) {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith(key)) return line.mid(qsizetype(qstrlen(key))).trimmed().split(' ').value(0).toDouble() / 1024.0;
  return 0;
}

// The resident memory as it stands, and its peak since the last resetPeakResident().
inline double residentNowMb() { return statusMb("VmRSS:"); }
inline double peakResidentMb() { return statusMb("VmHWM:"); }

// Starts the peak resident figure (VmHWM) again from what is resident now.
inline void resetPeakResident() {
  QFile refs(QStringLiteral("/proc/self/clear_refs"));
  if (refs.open(QIODevice::WriteOnly)) refs.write("5");
}

// After handing freed memory back, so that what stays is what is held.
inline double residentMb() {
  malloc_trim(0);
  return residentNowMb();
}

// The bytes of every file under the folder, hidden ones too.
inline double folderKb(const QString& folder) {
  qint64 bytes = 0;
  QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    it.next();
    bytes += it.fileInfo().size();
  }
  return double(bytes) / 1024.0;
}
