#pragma once
// Shared by the tests: a Qt application for GoogleTest programs, fixtures, temporary folders
// and the folder where screenshots are written.
#include <QByteArray>
#include <QFileDevice>
#include <QString>
#include <sys/types.h>
#include <qcoro/qcorotask.h>
#include <optional>
#include <ostream>

// GoogleTest shows texts (and lists of them) as text rather than as bytes.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace TestSupport {
// The tests' fixtures folder (tests/fixtures).
QString fixture(const QString& relativePath);
// The folder for pictures a reader can look at (build/main/test-artifacts), created on demand.
QString artifactPath(const QString& fileName);
// The file's bytes, or "<missing>" when it cannot be read.
QByteArray readFile(const QString& path);
// Writes the bytes over the file; false when it cannot be written.
bool writeFile(const QString& path, const QByteArray& bytes);
// Puts QStandardPaths in test mode so nothing touches the user's folders.
void useTestPaths();
// Shows the interface texts in English, as the application does, so pictures show texts, not keys.
void loadTranslations();

// Called first in main: runs this program again inside a mount namespace of its own (`unshare -m`,
// mounts private) when it may, so that its tests can mount small filesystems nobody else sees.
// Returns only in the namespace, or where that is not possible.
void rerunInPrivateMountNamespace(int argc, char** argv);
// Mounts a tmpfs of the given size on the folder, or says why it cannot (no private namespace, not root).
std::optional<QString> mountSmallFilesystem(const QString& folder, qint64 bytes);
// Fills the filesystem of the folder until exactly leftBytes (a multiple of 4 KiB) can still be
// written, with one file named filler; false when it cannot.
bool fillFilesystem(const QString& folder, qint64 leftBytes);

// A folder this process may read but not write while the guard lives, as a documents folder on a
// read-only disk or with the wrong owner. Root writes anywhere, so a test run as root takes the
// identity of an ordinary user meanwhile; the folder's parent must be one that user can pass.
class ReadOnlyFolder {
 public:
  explicit ReadOnlyFolder(QString path);
  ~ReadOnlyFolder();
  ReadOnlyFolder(const ReadOnlyFolder&) = delete;
  ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;
  // Whether a file really cannot be made in it.
  bool holds() const;

 private:
  QString _path;
  QFileDevice::Permissions _before;
  uid_t _user;
};
}

namespace TestSupport {
// Whether the task fails with Error. QCoro::waitFor loses exceptions, so the error is caught
// inside a coroutine of our own.
template <typename Error, typename T>
bool failsWith(QCoro::Task<T> task) {
  auto probe = [](QCoro::Task<T> inner) -> QCoro::Task<bool> {
    try {
      co_await std::move(inner);
    } catch (const Error&) {
      co_return true;
    }
    co_return false;
  };
  return QCoro::waitFor(probe(std::move(task)));
}
}  // namespace TestSupport
