/*
 * Writes whole files or nothing with POSIX calls. write follows a symbolic link once, creates a
 * temporary beside the target under a random name, copies the old mode, then writes and syncs
 * every byte and closes the file. Only then does it rename the temporary over the target and sync
 * the folder. writeReplacingLink stages the bytes through write under a fresh name, then renames
 * that over path itself, and writeOrThrow turns write's reason into an exception. Failures travel
 * as errno values and come back as the system's message text.
 */
#include "core/utils/atomic_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// The C library's message for an errno value, decoded in the local encoding.
QString systemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// The file a write lands in: a symbolic link's target (followed once, as far as it names a file).
QString finalPath(const QString& path) {
  const QFileInfo info(path);
  if (!info.isSymLink()) return info.absoluteFilePath();
  // A relative link target is taken from the link's folder: a link /d/a naming "b" gives /d/b.
  return QDir::cleanPath(QDir(info.absolutePath()).absoluteFilePath(info.symLinkTarget()));
}

int nameMaxOf(const QByteArray& folder) {
  const long value = ::pathconf(folder.constData(), _PC_NAME_MAX);
  // 255 when pathconf fails or reports no limit.
  return value > 0 ? int(value) : 255;
}

bool writeAll(int fd, const char* data, qint64 size, int& error) {
  while (size > 0) {
    // Each call writes at most 1 GiB; the loop goes on until every byte is written.
    const ssize_t chunk = std::min<qint64>(size, qint64(1) << 30);
    const ssize_t written = ::write(fd, data, chunk);
    if (written < 0) {
      // A write interrupted by a signal is simply tried again.
      if (errno == EINTR) continue;
      error = errno;
      return false;
    }
    if (written == 0) {
      // A write that takes no bytes counts as a full disk, so the loop cannot spin forever.
      error = ENOSPC;
      return false;
    }
    data += written;
    size -= written;
  }
  return true;
}

// A sync the filesystem cannot do (some virtual ones) is no failure of the write.
bool synced(int fd, int& error) {
  while (::fsync(fd) != 0) {
    if (errno == EINTR) continue;
    if (errno == EINVAL || errno == EROFS) return true;
    error = errno;
    return false;
  }
  return true;
}
}  // namespace

QString AtomicFile::temporaryName(const QString& fileName, int nameMax) {
  static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  QString suffix = QStringLiteral(".");
  for (int i = 0; i < 6; ++i) suffix += QLatin1Char(letters[QRandomGenerator::global()->bounded(62)]);
  // Never below 1: with nameMax 255 and the 7-byte suffix, the name keeps at most 248 UTF-8 bytes.
  const int room = std::max(1, nameMax - int(suffix.size()));
  QString base = fileName;
  // Cut whole characters (a surrogate pair stays together) until the UTF-8 form fits.
  while (!base.isEmpty() && base.toUtf8().size() > room) {
    base.chop(1);
    // If the cut leaves the first half of a surrogate pair at the end, that half goes as well.
    if (!base.isEmpty() && base.back().isHighSurrogate()) base.chop(1);
  }
  return base + suffix;
}

std::optional<QString> AtomicFile::write(const QString& path, const QByteArray& bytes) {
  const QString target = finalPath(path);
  const QFileInfo targetInfo(target);
  const QByteArray folder = QFile::encodeName(targetInfo.absolutePath());
  const QByteArray targetName = QFile::encodeName(target);

  struct stat existing {};
  const bool exists = ::stat(targetName.constData(), &existing) == 0;
  // A folder or device at the target is refused before anything is created.
  if (exists && !S_ISREG(existing.st_mode)) return QStringLiteral("It is not a regular file");

  const int nameMax = nameMaxOf(folder);
  QByteArray temporary;
  int fd = -1;
  // O_EXCL makes a name clash fail with EEXIST; up to 64 fresh names are tried, and any other
  // error ends the write at once.
  for (int attempt = 0; attempt < 64 && fd < 0; ++attempt) {
    temporary = folder + '/' + QFile::encodeName(temporaryName(targetInfo.fileName(), nameMax));
    fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return systemError(errno);
  }
  if (fd < 0) return systemError(EEXIST);

  int error = 0;
  bool ok = true;
  // Permission, setuid and sticky bits are copied before any byte is written; a new file keeps
  // 0666 less the umask.
  if (exists && ::fchmod(fd, existing.st_mode & 07777) != 0) {
    ok = false;
    error = errno;
  }
  // Short-circuit: once a step fails the later ones are skipped, and error keeps the first
  // failure's errno.
  ok = ok && writeAll(fd, bytes.constData(), bytes.size(), error) && synced(fd, error);
  // A failed close counts only if nothing failed before it, so the earlier reason is the one
  // reported.
  if (::close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (ok && ::rename(temporary.constData(), targetName.constData()) != 0) {
    ok = false;
    error = errno;
  }
  // The target was never touched, and the temporary goes on any failure.
  if (!ok) {
    ::unlink(temporary.constData());
    return systemError(error);
  }
  // The new name itself reaches the disk with the folder's own sync.
  const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A folder that cannot be opened or synced is no failure: the new file is already in place.
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return std::nullopt;
}

std::optional<QString> AtomicFile::writeReplacingLink(const QString& path, const QByteArray& bytes) {
  // Written whole under a fresh name beside it first, then renamed over path: a rename replaces
  // whatever is at path, a link included, and never follows one.
  const QFileInfo info(path);
  const QByteArray folder = QFile::encodeName(info.absolutePath());
  const int nameMax = nameMaxOf(folder);
  QString staged;
  // Picks a name at which nothing exists; lstat also notices a dangling link, which stat would
  // miss.
  struct stat taken {};
  do staged = info.absoluteDir().filePath(temporaryName(info.fileName(), nameMax));
  while (::lstat(QFile::encodeName(staged).constData(), &taken) == 0);
  // Nothing exists under the staged name, so write neither follows a link nor finds a mode to
  // copy.
  if (const std::optional<QString> why = write(staged, bytes)) return why;
  // The rename replaces a link at path itself, never its target.
  if (::rename(QFile::encodeName(staged).constData(), QFile::encodeName(info.absoluteFilePath()).constData()) != 0) {
    const int error = errno;
    ::unlink(QFile::encodeName(staged).constData());
    return systemError(error);
  }
  return std::nullopt;
}

void AtomicFile::writeOrThrow(const QString& path, const QByteArray& bytes) {
  // No reason means success, so nothing is thrown.
  if (const std::optional<QString> why = write(path, bytes))
    throw std::runtime_error("Cannot write " + path.toStdString() + ": " + why->toStdString());
}
