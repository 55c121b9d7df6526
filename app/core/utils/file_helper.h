#pragma once
// The one place where the application picks, reads and writes user files: paths, storage-framework
// URIs and the folder of documents received from a remote device. Static members only.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>
#include <qcoro/qcorotask.h>
#include "app_export.h"
#include "core/json_util.h"
#include "core/utils/storage_location.h"

enum class FilePlatform { desktop, android, ios };

struct APP_EXPORT FileContent {
  std::optional<QString> text;
  std::optional<QByteArray> bytes;
};

class APP_EXPORT FileHelper {
 public:
  FileHelper() = delete;

  static const QList<QPair<QString, QString>>& knownMimeTypes() { return StorageLocation::knownMimeTypes(); }
  static bool isSafPath(const QString& location) { return StorageLocation::isSafPath(location); }

  // The system the choosers behave for: the build's own; tests drive the others.
  static FilePlatform platform();
  static void setPlatformForTesting(std::optional<FilePlatform> platform);

  // Created (not its parents) when missing; throws when it cannot be.
  static QString getCacheRemoteDirectory();
  // Where that folder is, whether or not it exists.
  static QString cacheRemoteDirectoryPath();
  // A file in that folder: its name is one a peer chose.
  static bool isReceivedDocument(const QString& location);

  // The largest native document that is opened: a file of more is refused before it is read. Well
  // above what the editor writes for a document of a hundred thousand scripts, so nothing it saves is
  // refused when opened again, and still a bound on a file that never ends.
  static constexpr qint64 maxNativeDocumentBytes = qint64(256) << 20;

  // Exactly one of the pair is set. Only regular files are opened (a named pipe or a device is
  // refused with LoadError, naming its kind). Throws LoadError on a missing file or bad UTF-8, and with a limit
  // on a file of more bytes than that, which is then read on a worker thread and never further.
  static QCoro::Task<FileContent> openFile(QString location, bool asBytes, std::optional<qint64> maxBytes = std::nullopt);
  // The file's bytes, synchronous, for work off the UI thread.
  static QByteArray readBytes(const QString& location);
  // The files in folder that an atomic write or a trim cut short leaves behind: "<base>.XXXXXX", six
  // letters or digits after one of the base names. The folder is read once, unsorted and without
  // patterns: it may be the user's Documents folder, with thousands of files.
  static QStringList cutShortCopies(const QString& folder, const QStringList& baseNames);
  // Whole UTF-8 text, or LoadError: a character cut off at the end counts as bad UTF-8.
  static QString decodeUtf8(const QByteArray& bytes, const QString& location);
  // The same checks and errors, the text kept in UTF-8 (a byte-order mark at the start removed as
  // decoding removes it), for a reader that parses UTF-8 itself.
  static QByteArray checkedUtf8(QByteArray bytes, const QString& location);
  static QCoro::Task<std::optional<QString>> openFilePicker(QStringList extensions, QString title);
  static QCoro::Task<std::optional<QString>> saveFilePicker(QString extension, QString defaultName, QStringList allowed,
                                                            QString title, std::optional<QString> currentLocation,
                                                            QString helperText, QString fileNameLabel);
  // Writes atomically and reports with a snackbar; never throws. True only when the content was
  // written whole; then postSave runs. No content at all is a failure. A write the user did not
  // ask for (a document that arrived from another device) leaves out the "saved" message, and a
  // failure of it is logged as one line.
  static QCoro::Task<bool> saveFile(QString location, std::optional<QString> stringContent,
                                    std::optional<QByteArray> bytesContent = std::nullopt,
                                    std::optional<QString> overrideExtension = std::nullopt,
                                    std::function<void()> postSave = {}, bool announceSaved = true);

  // {"path", "name", "bytes"}; throws on a file that cannot be read.
  static QCoro::Task<Json> readFileToPayload(QString location);
  // The payload's file name: "name", else the last component of "path". Throws std::invalid_argument
  // for a wrong type or a name that is empty, "." or ".." or holds a separator.
  static QString payloadFileName(const Json& payload);
  // The payload's bytes. Throws std::invalid_argument when "bytes" is no Base64 text.
  static QByteArray payloadBytes(const Json& payload);
  // Writes the payload's bytes to target, chosen by the caller (never by the payload). Throws before
  // writing on a bad payload; answers the location written, or none when saving failed.
  static QCoro::Task<std::optional<QString>> writeFileFromPayload(Json payload, QString target, bool announceSaved = true);
  // As above, into the remote cache folder under the payload's checked file name.
  static QCoro::Task<std::optional<QString>> writeFileFromPayloadToCache(Json payload);

  static std::pair<QString, QString> getFilePathAndName(const QString& location) {
    return StorageLocation::getFilePathAndName(location);
  }
  static QString getFullPathOrUri(const QString& folder, const QString& name) {
    return StorageLocation::getFullPathOrUri(folder, name);
  }
  static QString getFriendlyFullPathOrUri(const QString& location) {
    return StorageLocation::getFriendlyFullPathOrUri(location);
  }

 private:
  static QCoro::Task<std::optional<QString>> _askFileName(QString initial, QString label, std::optional<QString> helper);
  static void _write(const QString& location, const std::optional<QString>& text, const std::optional<QByteArray>& bytes,
                     const std::optional<QString>& overrideExtension);
};
