#pragma once
// What a benchmark reports of the process's memory and of a folder on disk.
#include <QDirIterator>
#include <QFile>
#include <malloc.h>
#include <unistd.h>

// After handing freed memory back, so that what stays is what is held.
inline double residentMb() {
  malloc_trim(0);
  QFile statm(QStringLiteral("/proc/self/statm"));
  if (!statm.open(QIODevice::ReadOnly)) return 0;
  const QList<QByteArray> fields = statm.readAll().split(' ');
  return fields.size() > 1 ? fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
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

// A "VmHWM:" or "VmRSS:" figure of /proc/self/status, in MB, as it stands (nothing handed back first).
inline double statusMb(const char* key) {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith(key)) return line.mid(qsizetype(qstrlen(key))).trimmed().split(' ').value(0).toDouble() / 1024.0;
  return 0;
}

// Starts the peak resident figure (VmHWM) again from what is resident now.
inline void resetPeakResident() {
  QFile refs(QStringLiteral("/proc/self/clear_refs"));
  if (refs.open(QIODevice::WriteOnly)) refs.write("5");
}
