/*
 * Unpacks a zip archive through libzip in two passes. The first reads every entry's name, link
 * flag and declared size and fails on any forbidden one. Only then is the new folder made and each
 * entry written in the same order, under a byte budget that counts what is really read. Every
 * failure throws one runtime_error, and the folder is removed with whatever was written.
 */
#include "services/speech_recognizer/voice_language_archive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <memory>
#include <stdexcept>
#include <sys/stat.h>
#include "core/json_util.h"
#include "core/utils/zip_library.h"

namespace {
// Every message the user sees starts with "Exception: ".
[[noreturn]] void fail(const QString& message) { throw std::runtime_error(toStd(QStringLiteral("Exception: ") + message)); }

struct ZipCloser {
  // Discard closes the read-only archive without writing anything back.
  void operator()(zip_t* archive) const { libzip().zip_discard(archive); }
};
struct EntryCloser {
  void operator()(zip_file_t* file) const { libzip().zip_fclose(file); }
};

QString zipErrorText(int code) {
  zip_error_t error;
  libzip().zip_error_init_with_code(&error, code);
  const QString text = QString::fromUtf8(libzip().zip_error_strerror(&error));
  libzip().zip_error_fini(&error);
  return text;
}

bool isLink(zip_t* archive, zip_uint64_t index) {
  zip_uint8_t system = 0;
  zip_uint32_t attributes = 0;
  if (libzip().zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0) return false;
  if (system != ZIP_OPSYS_UNIX) return false;
  // Unix external attributes hold the file mode in their upper 16 bits; an entry from another
  // system, or whose attributes cannot be read, is not treated as a link.
  return ((attributes >> 16) & S_IFMT) == S_IFLNK;
}

void writeEntry(zip_t* archive, zip_uint64_t index, const QString& target, qint64& budget) {
  std::unique_ptr<zip_file_t, EntryCloser> entry(libzip().zip_fopen_index(archive, index, 0));
  if (!entry) fail(QStringLiteral("The downloaded archive cannot be read: ") + QString::fromUtf8(libzip().zip_strerror(archive)));
  // A name that appears twice in the archive thus fails at its second copy instead of overwriting
  // the first.
  QFile out(target);
  // NewOnly: an entry never writes through a file that is already there.
  if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
    fail(QStringLiteral("Unable to write ") + QFileInfo(target).fileName() + QStringLiteral(": ") + out.errorString());
  char buffer[64 * 1024];
  for (;;) {
    const zip_int64_t n = libzip().zip_fread(entry.get(), buffer, sizeof buffer);
    if (n < 0) fail(QStringLiteral("The downloaded archive is damaged: ") + QString::fromUtf8(libzip().zip_file_strerror(entry.get())));
    if (n == 0) break;
    // The budget is shared by all entries of one extract call.
    budget -= n;
    // Sizes in the directory can lie; what is really unpacked counts.
    if (budget < 0) fail(QStringLiteral("The downloaded archive is too large to unpack"));
    if (out.write(buffer, n) != n) fail(QStringLiteral("Unable to write ") + QFileInfo(target).fileName());
  }
  if (!out.flush()) fail(QStringLiteral("Unable to write ") + QFileInfo(target).fileName());
}
}  // namespace

bool VoiceLanguageArchive::isSafeEntryName(const QString& name) {
  // Absolute names, backslashes, NUL characters and colons are refused outright.
  if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
      name.contains(QChar(0)) || name.contains(QLatin1Char(':')))
    return false;
  // "a//b" fails on its empty middle part and "./x" on its ".", while "dir/" passes as a folder
  // entry.
  const QStringList parts = name.split(QLatin1Char('/'));
  for (qsizetype i = 0; i < parts.size(); ++i) {
    if (parts[i] == QLatin1String("..") || parts[i] == QLatin1String(".")) return false;
    // Only a folder entry may end with "/", and no segment may be empty.
    if (parts[i].isEmpty() && i != parts.size() - 1) return false;
  }
  return true;
}

void VoiceLanguageArchive::extract(const QString& zipFile, const QString& folder, qint64 sizeLimit) {
  int code = 0;
  std::unique_ptr<zip_t, ZipCloser> archive(libzip().zip_open(QFile::encodeName(zipFile).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code));
  if (!archive) fail(QStringLiteral("The downloaded archive cannot be read: ") + zipErrorText(code));
  const zip_int64_t count = libzip().zip_get_num_entries(archive.get(), 0);

  // Everything is checked before the first byte is written.
  qint64 declared = 0;
  QStringList names;
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t stat;
    libzip().zip_stat_init(&stat);
    if (libzip().zip_stat_index(archive.get(), zip_uint64_t(i), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_NAME))
      fail(QStringLiteral("The downloaded archive cannot be read: ") + QString::fromUtf8(libzip().zip_strerror(archive.get())));
    const QString name = QString::fromUtf8(stat.name);
    if (!isSafeEntryName(name)) fail(QStringLiteral("The downloaded archive holds a forbidden entry: ") + name);
    if (isLink(archive.get(), zip_uint64_t(i))) fail(QStringLiteral("The downloaded archive holds a link: ") + name);
    if (stat.valid & ZIP_STAT_SIZE) {
      // The single size is checked first, so a huge 64-bit size never reaches the signed cast; the
      // running sum then caps the total. Entries without a declared size are left to the byte
      // budget.
      if (stat.size > zip_uint64_t(sizeLimit) || (declared += qint64(stat.size)) > sizeLimit)
        fail(QStringLiteral("The downloaded archive is too large to unpack"));
    }
    names << name;
  }

  QDir root(folder);
  // An existing folder is refused, so the clean-up below deletes a folder this call made.
  if (root.exists()) fail(QStringLiteral("The folder to unpack into is already there"));
  if (!QDir().mkpath(folder)) fail(QStringLiteral("Unable to create the Voice Language folder"));
  try {
    qint64 budget = sizeLimit;
    for (zip_int64_t i = 0; i < count; ++i) {
      const QString& name = names[i];
      const QString target = root.filePath(name);
      if (name.endsWith(QLatin1Char('/'))) {
        if (!QDir().mkpath(target)) fail(QStringLiteral("Unable to create ") + name);
        continue;
      }
      // Parents are made for every file, so archives without folder entries still unpack.
      if (!QDir().mkpath(QFileInfo(target).path())) fail(QStringLiteral("Unable to create ") + name);
      writeEntry(archive.get(), zip_uint64_t(i), target, budget);
    }
  } catch (...) {
    QDir(folder).removeRecursively();
    throw;
  }
}
