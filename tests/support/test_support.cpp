/*
 * Helpers the tests share: where fixtures and pictures go, plain file reads and writes, Qt's test
 * paths and English texts, a guard that makes a folder unwritable for this process, and Linux
 * mount helpers for tests of full disks. rerunInPrivateMountNamespace sets the environment marker
 * that mountSmallFilesystem checks, so it has to run first in main. A weak main gives GoogleTest
 * programs an offscreen QApplication in test-path mode.
 */
#include "support/test_support.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <cstdio>
#include <gtest/gtest.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <vector>
#include "translations/app_translations.h"

namespace TestSupport {

QString fixture(const QString& relativePath) {
  // Without KESTRIVANE_FIXTURES the path is relative, so it resolves against the working
  // directory.
  return QDir(qEnvironmentVariable("KESTRIVANE_FIXTURES", QStringLiteral("tests/fixtures"))).filePath(relativePath);
}

QString artifactPath(const QString& fileName) {
  QDir dir(qEnvironmentVariable("KESTRIVANE_TEST_ARTIFACTS", QDir::temp().filePath(QStringLiteral("kestrivane-artifacts"))));
  // Creates the folder and any missing parents; a failure is not reported here.
  dir.mkpath(QStringLiteral("."));
  return dir.filePath(fileName);
}

QByteArray readFile(const QString& path) {
  QFile file(path);
  // A file that cannot be opened reads as the literal bytes "<missing>", so a comparison with an
  // expected content fails visibly.
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

bool writeFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  // A short write fails just as a failed open does.
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

void useTestPaths() { QStandardPaths::setTestModeEnabled(true); }

void loadTranslations() { AppTranslations::setCurrentLocale(QLocale(QLocale::English, QLocale::UnitedStates)); }

namespace {
// The user id a root run takes while a ReadOnlyFolder lives.
constexpr uid_t nobody = 65534;
const QFileDevice::Permissions readAndPass = QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                            QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;
}  // namespace

// _before is captured before anything changes; only the folder's own permissions are put back
// later, while the files keep their added ReadOther.
ReadOnlyFolder::ReadOnlyFolder(QString path) : _path(std::move(path)), _before(QFile::permissions(_path)), _user(::geteuid()) {
  QFile::setPermissions(_path, readAndPass);
  // The files stay readable by the other user; the folder is no longer writable by anyone.
  for (const QString& name : QDir(_path).entryList(QDir::Files | QDir::Hidden))
    QFile::setPermissions(QDir(_path).filePath(name), QFile::permissions(QDir(_path).filePath(name)) | QFileDevice::ReadOther);
  // Only root drops its identity; if seteuid fails the error is printed and root stays, so holds()
  // may answer false.
  if (_user == 0 && ::seteuid(nobody) != 0) std::perror("seteuid");
}

ReadOnlyFolder::~ReadOnlyFolder() {
  // Root must come back before restoring, because uid 65534 cannot change the permissions of a
  // folder it does not own.
  if (_user == 0 && ::seteuid(0) != 0) std::perror("seteuid");
  QFile::setPermissions(_path, _before);
}

bool ReadOnlyFolder::holds() const {
  QFile probe(QDir(_path).filePath(QStringLiteral(".probe")));
  // Any failure to create the probe counts as holding.
  if (!probe.open(QIODevice::WriteOnly)) return true;
  probe.remove();
  return false;
}

namespace {
const char privateMountsVariable[] = "KESTRIVANE_TEST_PRIVATE_MOUNTS";
}

void rerunInPrivateMountNamespace(int argc, char** argv) {
  // The marker keeps the rerun program from executing unshare again; a non-root run returns at
  // once.
  if (!qEnvironmentVariableIsEmpty(privateMountsVariable) || ::geteuid() != 0) return;
  ::setenv(privateMountsVariable, "1", 1);
  std::vector<char*> arguments{const_cast<char*>("unshare"), const_cast<char*>("-m"),
                               const_cast<char*>("--propagation"), const_cast<char*>("private")};
  for (int i = 0; i < argc; ++i) arguments.push_back(argv[i]);
  // execvp needs a null-terminated argument list and does not return when it succeeds.
  arguments.push_back(nullptr);
  ::execvp("unshare", arguments.data());
  // No unshare here: the program runs on without a namespace of its own.
  ::unsetenv(privateMountsVariable);
}

std::optional<QString> mountSmallFilesystem(const QString& folder, qint64 bytes) {
  if (qEnvironmentVariableIsEmpty(privateMountsVariable))
    return QStringLiteral("not in a private mount namespace (needs root and unshare)");
  const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0755";
  if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, options.constData()) != 0)
    return QStringLiteral("cannot mount a tmpfs: ") + QString::fromLocal8Bit(std::strerror(errno));
  return std::nullopt;
}

bool fillFilesystem(const QString& folder, qint64 leftBytes) {
  const QByteArray path = QFile::encodeName(QDir(folder).filePath(QStringLiteral("filler")));
  const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) return false;
  const QByteArray block(4096, 'f');
  qint64 size = 0;
  while (true) {
    const ssize_t written = ::write(fd, block.constData(), block.size());
    // The loop ends on the first failed or zero write, so the filler takes every block the
    // filesystem has left.
    if (written <= 0) break;
    size += written;
  }
  // Giving back leftBytes frees exactly that much. For example, with 1 MiB written and leftBytes
  // 8192, the file is cut to 1040384 bytes.
  const bool ok = ::ftruncate(fd, std::max<qint64>(0, size - leftBytes)) == 0 && ::fsync(fd) == 0;
  ::close(fd);
  struct statvfs facts {};
  if (!ok || ::statvfs(QFile::encodeName(folder).constData(), &facts) != 0) return false;
  // The free space is compared for exact equality, so a leftBytes that is not a whole number of
  // blocks gives false.
  return qint64(facts.f_bavail) * qint64(facts.f_frsize) == leftBytes;
}

}  // namespace TestSupport

// GoogleTest programs get a QApplication (offscreen) so that Qt classes work as in the app.
// Qt Test programs bring their own main through QTEST_MAIN and never call this one.
__attribute__((weak)) int main(int argc, char** argv) {
  // A platform already set in the environment is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // Test mode is on before any test runs, so no test reads or writes the user's real folders.
  TestSupport::useTestPaths();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
