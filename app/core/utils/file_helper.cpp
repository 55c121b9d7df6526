/*
 * Reads, picks and writes document files, sending each location either to the Android storage
 * framework when isSafPath holds or to plain file-system calls. Reads go through openRegular and
 * readPathUpTo, which refuse files that are not regular and keep to a size cap; decodeUtf8 or
 * checkedUtf8 then check the bytes as text. Saving runs saveFilePicker to choose a location, then
 * saveFile, which asks for storage permission where needed, writes through _write and reports the
 * outcome in a snackbar. JSON payloads with a name and Base64 bytes carry files between devices
 * and land in the received-documents folder.
 */
#include "core/utils/file_helper.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include "core/app_context.h"
#include "core/async.h"
#include "core/background_job.h"
#include "core/utils/atomic_file.h"
#include "core/utils/large_buffer.h"
#include "core/utils/file_picker.h"
#include "core/utils/load_error.h"
#include "core/utils/misc_helper.h"
#include "core/utils/platform_helper.h"
#include "core/utils/storage_framework.h"
#include "translations/app_translations.h"

namespace {
// Stays empty until setPlatformForTesting sets it; while empty, platform() detects the system.
std::optional<FilePlatform>& platformOverride() {
  static std::optional<FilePlatform> value;
  return value;
}

// saveFile passes expected=true when it was not asked to announce the save, which is the case for
// writes of received documents.
void logError(const QString& text, bool expected = false) {
  if (expected) CoreLog::eExpected(text);
  else CoreLog::e(text);
}

// The third LoadError argument is the cap in mebibytes: maxBytes >> 20 turns 268435456 into 256,
// and a cap below 1 MiB shows as 0.
[[noreturn]] void tooLarge(const QString& path, qint64 maxBytes) {
  throw LoadError(LoadErrorKind::tooLarge,
                  "The file is larger than " + std::to_string(maxBytes) + " bytes: " + path.toStdString(), maxBytes >> 20);
}

[[noreturn]] void unreadable(const QString& path, const QString& why) {
  throw LoadError(LoadErrorKind::unreadable, "Cannot read the file: " + path.toStdString() + " (" + why.toStdString() + ")");
}

// The key of the name of a kind of file that is no regular file.
QString kindKeyOf(mode_t mode) {
  // The tests run in this order; any mode that none of them matches, including the zeroed mode
  // left by a failed fstat, gets fileKindOther.
  if (S_ISFIFO(mode)) return QStringLiteral("fileKindFifo");
  if (S_ISCHR(mode) || S_ISBLK(mode)) return QStringLiteral("fileKindDevice");
  if (S_ISDIR(mode)) return QStringLiteral("fileKindFolder");
  if (S_ISSOCK(mode)) return QStringLiteral("fileKindSocket");
  return QStringLiteral("fileKindOther");
}

// Opens a regular file only. Without blocking: opening a named pipe would wait for a writer; what
// the descriptor is, not what the name pointed at a moment before, decides.
void openRegular(QFile& file, const QString& path) {
  // O_NONBLOCK lets open return at once on a FIFO that has no writer, so the fstat below can
  // refuse it; O_CLOEXEC keeps the descriptor out of child processes.
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) unreadable(path, QString::fromLocal8Bit(std::strerror(errno)));
  struct stat facts {};
  // If fstat fails, facts stays zeroed, so kindKeyOf yields fileKindOther.
  if (::fstat(fd, &facts) != 0 || !S_ISREG(facts.st_mode)) {
    const QString key = kindKeyOf(facts.st_mode);
    ::close(fd);
    throw LoadError(LoadErrorKind::notRegularFile, "Not a regular file: " + path.toStdString(), 0, key);
  }
  // With AutoCloseHandle the QFile closes fd when it closes; when the open fails, the descriptor
  // is closed here before throwing.
  if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    unreadable(path, file.errorString());
  }
}

// At most maxBytes of the file, read in steps, or an error: a file that grows while it is read is
// cut off there too.
QByteArray readPathUpTo(const QString& path, std::optional<qint64> maxBytes) {
  QFile file;
  openRegular(file, path);
  // This early refusal uses the size at open time; the loop still checks the bytes it actually
  // reads, because the file may grow meanwhile.
  if (maxBytes && file.size() > *maxBytes) tooLarge(path, *maxBytes);
  constexpr qint64 step = qint64(1) << 20;
  // Read straight into the array, with a step of room beyond the size to see the file grow.
  QByteArray bytes = LargeBuffer::withCapacity(std::min<qint64>(file.size(), maxBytes.value_or(file.size())) + step);
  qint64 used = 0;
  while (true) {
    // Grows capacity by one step or by half, whichever is larger; e.g. with a capacity of 3 MiB
    // and 2.5 MiB used, the room is 0.5 MiB, below one step, so capacity becomes 4.5 MiB.
    if (bytes.capacity() - used < step) bytes.reserve(bytes.capacity() + std::max(step, bytes.capacity() / 2));
    // The array is sized to its full capacity so read can fill data() up to size(); the resize
    // after the loop trims it back to the bytes read.
    bytes.resize(bytes.capacity());
    const qint64 got = file.read(bytes.data() + used, std::min<qint64>(step * 16, bytes.size() - used));
    if (got < 0) unreadable(path, file.errorString());
    if (got == 0) break;
    used += got;
    // Checked after each read, so at most one read's worth of bytes beyond the cap is held before
    // the refusal.
    if (maxBytes && used > *maxBytes) tooLarge(path, *maxBytes);
  }
  bytes.resize(used);
  return bytes;
}

QByteArray readPath(const QString& path) { return readPathUpTo(path, std::nullopt); }

// A plain function that hands back the worker's task: g++ 12 destroys the temporary arguments of a
// call inside a co_await twice, and here there is no co_await around them.
QCoro::Task<QByteArray> readInWorker(const QString& path, std::optional<qint64> maxBytes) {
  // The lambda copies path and maxBytes, so the worker never refers to the caller's arguments
  // after they are gone.
  return runInPool<QByteArray>(QThreadPool::globalInstance(), [path, maxBytes] { return readPathUpTo(path, maxBytes); });
}

// A write the system refused, with its reason, which the user is told.
class SaveError : public std::runtime_error {
 public:
  // reason keeps the bare system text for the user's message, while what() also carries the
  // location for the log.
  SaveError(const QString& reason, const QString& location)
      : std::runtime_error("Cannot write the file: " + location.toStdString() + " (" + reason.toStdString() + ")"),
        reason(reason) {}
  QString reason;
};

QByteArray contentBytes(const std::optional<QString>& text, const std::optional<QByteArray>& bytes) {
  if (text) return text->toUtf8();
  if (bytes) return *bytes;
  throw std::runtime_error("Nothing to save");
}
}  // namespace

FilePlatform FileHelper::platform() {
  if (platformOverride()) return *platformOverride();
  if (PlatformHelper::isAndroid()) return FilePlatform::android;
  if (PlatformHelper::isIOS()) return FilePlatform::ios;
  return FilePlatform::desktop;
}

void FileHelper::setPlatformForTesting(std::optional<FilePlatform> platform) { platformOverride() = platform; }

QString FileHelper::cacheRemoteDirectoryPath() {
  const AppContext& context = AppContext::current();
  return QDir(context.documentsFolder()).filePath(StorageLocation::cacheRemoteFolderName(context.appTitle()));
}

bool FileHelper::isReceivedDocument(const QString& location) {
  try {
    // SAF locations never count as received.
    return !isSafPath(location) && StorageLocation::isInsideFolder(location, cacheRemoteDirectoryPath());
  } catch (...) {
    return false;  // no documents folder, so nothing received in it
  }
}

// Creates the folder on first use and leaves an existing one as it is; a failure to create it
// throws.
QString FileHelper::getCacheRemoteDirectory() {
  const AppContext& context = AppContext::current();
  const QString title = context.appTitle();
  QDir documents(context.documentsFolder());
  const QString name = StorageLocation::cacheRemoteFolderName(title);
  if (!documents.exists(name) && !documents.mkdir(name))
    throw std::runtime_error("Cannot create the folder: " + documents.filePath(name).toStdString());
  return documents.filePath(name);
}

QByteArray FileHelper::readBytes(const QString& location) {
  return isSafPath(location) ? StorageFramework::instance().read(location) : readPath(location);
}

namespace {
// A NUL byte marks a file that is not text at all (and would cut the text short further on).
void refuseNul(const QByteArray& bytes, const QString& location) {
  // Runs on the raw bytes before any decoding, so a UTF-16 file, whose ASCII characters each carry
  // a zero byte, is refused as not text.
  if (bytes.contains('\0'))
    throw LoadError(LoadErrorKind::notText, "The file holds a NUL byte, it is not text: " + location.toStdString());
}

[[noreturn]] void notUtf8(const QString& location) {
  throw LoadError(LoadErrorKind::notText, "The file is not UTF-8 text: " + location.toStdString());
}
}  // namespace

QString FileHelper::decodeUtf8(const QByteArray& bytes, const QString& location) {
  refuseNul(bytes, location);
  // Stateless makes each decode call stand alone, so an incomplete sequence at the end of the
  // bytes raises an error instead of being held back for more input.
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = decoder.decode(bytes);
  if (decoder.hasError()) notUtf8(location);
  return text;
}

QByteArray FileHelper::checkedUtf8(QByteArray bytes, const QString& location) {
  refuseNul(bytes, location);
  // Accepts what the decoder accepts (no overlong forms, no surrogates, nothing cut off), without
  // a copy of the text in UTF-16.
  if (!bytes.isValidUtf8()) notUtf8(location);
  // A leading UTF-8 byte order mark is dropped so that it is not kept as content.
  if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
  return bytes;
}

// A SAF location is read in full and then checked against the cap; a plain path with a cap is read
// on a pool thread, and one without a cap is read on the caller's thread. asBytes decides whether
// content.bytes or content.text is filled.
QCoro::Task<FileContent> FileHelper::openFile(QString location, bool asBytes, std::optional<qint64> maxBytes) {
  QByteArray bytes;
  if (isSafPath(location)) {
    bytes = StorageFramework::instance().read(location);
    if (maxBytes && bytes.size() > *maxBytes) tooLarge(location, *maxBytes);
  } else if (maxBytes) {
    const qint64 limit = *maxBytes;
    bytes = co_await readInWorker(location, limit);
  } else {
    bytes = readPath(location);
  }
  FileContent content;
  if (asBytes) content.bytes = bytes;
  else content.text = decodeUtf8(bytes, location);
  co_return content;
}

// Android filters by MIME type and returns its pick unchecked; the other systems filter by
// extension, iOS excepted, and then check the picked path.
QCoro::Task<std::optional<QString>> FileHelper::openFilePicker(QStringList extensions, QString title) {
  FilePicker& picker = FilePicker::instance();
  const FilePlatform system = platform();
  if (system == FilePlatform::android) {
    FileOpenRequest request;
    request.title = title;
    request.mimeType = StorageLocation::androidOpenMimeType(extensions);
    request.initialLocation = StorageLocation::androidInitialUri();
    co_return co_await picker.pickOpen(std::move(request));
  }
  FileOpenRequest request;
  request.title = title;
  if (system != FilePlatform::ios) request.extensions = extensions;
  request.mimeType = QStringLiteral("*/*");
  const auto picked = co_await picker.pickOpen(std::move(request));
  if (!picked) co_return std::nullopt;
  const QString name = StorageLocation::lastComponent(*picked);
  // Compares the picked file's extension with the list, so a pick on iOS, which the dialog did not
  // filter, is still checked here.
  if (!extensions.contains(StorageLocation::extensionOf(*picked))) {
    MiscHelper::showSnackbar(tr_(QStringLiteral("fileDialogErrorNotEndsWithCorrectExtension"),
                                 {name, extensions.join(QStringLiteral(", "))}),
                             MiscHelperSnackbarTypes::error);
    co_return std::nullopt;
  }
  if (!QFileInfo::exists(*picked)) {
    MiscHelper::showSnackbar(tr_(QStringLiteral("fileDialogErrorDoesNotExist"), {name}), MiscHelperSnackbarTypes::error);
    co_return std::nullopt;
  }
  co_return picked;
}

// Blank or whitespace-only input counts as no name, the same as a dismissed dialog; any other
// input comes back trimmed.
QCoro::Task<std::optional<QString>> FileHelper::_askFileName(QString initial, QString label, std::optional<QString> helper) {
  const auto name = co_await MiscHelper::showInputDialog(initial, label, helper);
  if (!name || name->trimmed().isEmpty()) co_return std::nullopt;
  co_return name->trimmed();
}

// Returns a full path or URI to write to, or nothing when the user backs out or the name is
// refused. On Android a currentLocation is reused without asking when it is a plain path, a
// writable document, or inside a folder with persisted permission.
QCoro::Task<std::optional<QString>> FileHelper::saveFilePicker(QString extension, QString defaultName, QStringList allowed,
                                                               QString title, std::optional<QString> currentLocation,
                                                               QString helperText, QString fileNameLabel) {
  const FilePlatform system = platform();
  const QString suggested = defaultName + QLatin1Char('.') + extension;
  QString folder, name;
  if (system == FilePlatform::android) {
    if (currentLocation) {
      if (!isSafPath(*currentLocation)) co_return currentLocation;
      StorageFramework& storage = StorageFramework::instance();
      if (const auto document = storage.document(*currentLocation); document && document->writable) co_return document->uri;
      if (storage.hasPersistedPermission(getFilePathAndName(*currentLocation).first)) co_return currentLocation;
    }
    const auto chosen = co_await FilePicker::instance().pickFolder(StorageLocation::androidInitialUri());
    if (!chosen) co_return std::nullopt;
    folder = *chosen;
    const auto asked = co_await _askFileName(suggested, fileNameLabel, std::nullopt);
    if (!asked) co_return std::nullopt;
    name = *asked;
  } else if (system == FilePlatform::ios) {
    // iOS has no folder picker here: the file goes into the documents folder and the user only
    // types its name.
    folder = AppContext::current().documentsFolder();
    const std::optional<QString> helper = StorageLocation::iosHelperText(helperText, folder);
    const auto asked = co_await _askFileName(suggested, fileNameLabel, helper);
    if (!asked) co_return std::nullopt;
    name = *asked;
  } else {
    FileSaveRequest request;
    request.title = title;
    request.suggestedName = suggested;
    request.extensions = allowed;
    const auto chosen = co_await FilePicker::instance().pickSave(std::move(request));
    if (!chosen) co_return std::nullopt;
    const auto parts = getFilePathAndName(*chosen);
    folder = parts.first;
    name = parts.second;
  }
  // A typed name chooses a file, never a folder.
  if (!StorageLocation::isSafeFileName(name)) {
    MiscHelper::showSnackbar(tr_(QStringLiteral("fileDialogErrorInvalidLocation")), MiscHelperSnackbarTypes::error);
    co_return std::nullopt;
  }
  // Adds the extension once: "draft" becomes "draft.docx", "draft.docx" stays as it is, and
  // "draft.txt" becomes "draft.txt.docx".
  if (!name.endsWith(QLatin1Char('.') + extension)) name += QLatin1Char('.') + extension;
  if (system != FilePlatform::android) {
    const QString full = getFullPathOrUri(folder, name);
    // Declining to replace the file cancels the whole save, and no location is returned.
    if (QFileInfo::exists(full)) {
      const QString question = tr_(QStringLiteral("fileDialogWarningAlreadyExist"), QStringList(full));
      const auto replace = co_await MiscHelper::showConfirmDialog(question);
      if (!replace) co_return std::nullopt;
    }
  }
  co_return getFullPathOrUri(folder, name);
}

// Text wins over bytes when both are given. For SAF it writes into an existing document if one is
// found and otherwise creates one whose MIME type comes from the extension; overrideExtension
// carries a leading dot, hence mid(1).
void FileHelper::_write(const QString& location, const std::optional<QString>& text,
                        const std::optional<QByteArray>& bytes, const std::optional<QString>& overrideExtension) {
  const QByteArray content = contentBytes(text, bytes);
  if (isSafPath(location)) {
    const QString extension =
        (overrideExtension ? overrideExtension->mid(1) : StorageLocation::extensionOf(location)).toLower();
    const auto mime = StorageLocation::mimeTypeOf(extension);
    if (!mime) throw std::runtime_error("Unexpected file extension: " + extension.toStdString());
    StorageFramework& storage = StorageFramework::instance();
    const auto [folder, name] = getFilePathAndName(location);
    const auto document = storage.document(location);
    std::optional<QString> target;
    // A writable document at the location is written in place; otherwise a file with the same name
    // is looked up in its folder.
    if (document && document->writable) target = document->uri;
    else target = storage.findInFolder(folder, name);
    bool written = false;
    if (target) {
      written = storage.write(*target, content);
    } else {
      const auto [targetFolder, targetName] = getFilePathAndName(location);
      written = storage.create(targetFolder, targetName, *mime, content).has_value();
    }
    // A failed SAF write throws a plain translated message rather than a SaveError, so saveFile
    // shows its generic error.
    if (!written) throw std::runtime_error(tr_(QStringLiteral("fileDialogErrorWriteFile")).toStdString());
    return;
  }
  // The old file stays whole until the new content is complete on disk. A file in the folder of
  // received documents bears a name a peer chose: a link planted under it is replaced, not followed.
  if (const std::optional<QString> why = isReceivedDocument(location) ? AtomicFile::writeReplacingLink(location, content)
                                                  : AtomicFile::write(location, content))
    throw SaveError(*why, location);
}

// Returns whether the content was written. Every exception raised inside the try, including one
// from postSave, is logged and shown in a snackbar instead of being passed on; postSave runs only
// after a successful write.
QCoro::Task<bool> FileHelper::saveFile(QString location, std::optional<QString> stringContent,
                                       std::optional<QByteArray> bytesContent, std::optional<QString> overrideExtension,
                                       std::function<void()> postSave, bool announceSaved) {
  try {
    if (!isSafPath(location) && platform() != FilePlatform::android) {
      const bool permitted = co_await AppContext::current().requestStoragePermission();
      if (!permitted) {
        MiscHelper::showSnackbar(tr_(QStringLiteral("storageErrorPermissionDenied"), {location}),
                                 MiscHelperSnackbarTypes::error);
        co_return false;
      }
    }
    _write(location, stringContent, bytesContent, overrideExtension);
    if (postSave) postSave();
  } catch (...) {
    // A document that came from another device is the peer's to get right: one line, no stack.
    logError(QStringLiteral("FileHelper saveFile: ") + currentExceptionText(), !announceSaved);
    QString message = tr_(QStringLiteral("fileDialogErrorSave"));
    // Rethrowing inside a nested try tests the caught exception's type: a SaveError adds the
    // system's reason to the message, and anything else keeps the generic one.
    try {
      throw;
    } catch (const SaveError& e) {
      message = tr_(QStringLiteral("fileDialogErrorSaveBecause"), {e.reason});
    } catch (...) {
    }
    MiscHelper::showSnackbar(message, MiscHelperSnackbarTypes::error);
    co_return false;
  }
  if (announceSaved)
    MiscHelper::showSnackbar(tr_(QStringLiteral("fileDialogInfoSaved"), {getFilePathAndName(location).second}),
                             MiscHelperSnackbarTypes::info);
  co_return true;
}

// Reads the whole file as bytes, with no size cap, and packs path, name and Base64 bytes into a
// JSON object, the shape that payloadFileName and payloadBytes read back.
QCoro::Task<Json> FileHelper::readFileToPayload(QString location) {
  const FileContent content = co_await openFile(location, true);
  const QString name =
      isSafPath(location) ? StorageFramework::instance().displayName(location) : StorageLocation::lastComponent(location);
  Json payload = Json::object();
  payload["path"] = toStd(location);
  payload["name"] = toStd(name);
  payload["bytes"] = content.bytes->toBase64().toStdString();
  co_return payload;
}

// A "name" entry, when present, must be a string and wins over "path"; without one, the last
// component of "path" is used. Either way the name must pass isSafeFileName.
QString FileHelper::payloadFileName(const Json& payload) {
  if (!payload.is_object()) throw std::invalid_argument("Invalid file payload: not an object");
  QString name;
  if (payload.contains("name")) {
    if (!payload["name"].is_string()) throw std::invalid_argument("Invalid file payload: \"name\" is not a text");
    name = fromStd(payload["name"].get<std::string>());
  } else {
    if (!payload.contains("path") || !payload["path"].is_string())
      throw std::invalid_argument("Invalid file payload: no \"name\" and no \"path\" text");
    name = StorageLocation::lastComponent(fromStd(payload["path"].get<std::string>()));
  }
  if (!StorageLocation::isSafeFileName(name)) throw std::invalid_argument("Invalid file payload: refused file name");
  return name;
}

QByteArray FileHelper::payloadBytes(const Json& payload) {
  if (!payload.is_object() || !payload.contains("bytes") || !payload["bytes"].is_string())
    throw std::invalid_argument("Invalid file payload: \"bytes\" is not a text");
  // AbortOnBase64DecodingErrors makes any invalid character fail the whole decode instead of being
  // skipped.
  const auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(payload["bytes"].get<std::string>()),
                                                      QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) throw std::invalid_argument("Invalid file payload: \"bytes\" is not Base64");
  return *decoded;
}

// The bytes and name are checked before anything is written. The extension override comes only
// from an explicit name, e.g. "a.docx" gives ".docx", so a SAF write takes its MIME type from the
// sender's name rather than from target.
QCoro::Task<std::optional<QString>> FileHelper::writeFileFromPayload(Json payload, QString target, bool announceSaved) {
  const QByteArray bytes = payloadBytes(payload);
  const QString name = payloadFileName(payload);
  std::optional<QString> extension;
  if (payload.contains("name")) {
    const QString ext = StorageLocation::extensionOf(name);
    if (!ext.isEmpty()) extension = QLatin1Char('.') + ext;
  }
  // A failed save has already been reported inside saveFile; here it only becomes no location.
  const bool saved = co_await saveFile(target, std::nullopt, bytes, extension, {}, announceSaved);
  if (!saved) co_return std::nullopt;
  co_return target;
}

// Checks the payload, then writes it into the cache folder under the payload's own file name,
// without any overwrite question.
QCoro::Task<std::optional<QString>> FileHelper::writeFileFromPayloadToCache(Json payload) {
  const QString name = payloadFileName(payload);
  payloadBytes(payload);  // refused before the cache folder is touched
  // Kept for the editor to open: nothing the user saved.
  co_return co_await writeFileFromPayload(std::move(payload), getFullPathOrUri(getCacheRemoteDirectory(), name), false);
}

// Lists the files in folder, hidden ones included and subfolders not entered, whose name is a base
// name, a dot and six ASCII letters or digits; for base "doc.txt", "doc.txt.a1B2c3" matches and
// "doc.txt.tmp" does not.
QStringList FileHelper::cutShortCopies(const QString& folder, const QStringList& baseNames) {
  auto isCopy = [&baseNames](const QString& name) {
    for (const QString& base : baseNames) {
      if (name.size() != base.size() + 7 || !name.startsWith(base) || name.at(base.size()) != QLatin1Char('.')) continue;
      const bool tail = std::all_of(name.cbegin() + base.size() + 1, name.cend(), [](QChar c) {
        // The ASCII test comes first, so isalnum only sees values below 128 and no letter from
        // another script counts.
        return c.unicode() < 128 && std::isalnum(static_cast<unsigned char>(c.unicode()));
      });
      if (tail) return true;
    }
    return false;
  };
  QStringList copies;
  QDirIterator it(folder, QDir::Files | QDir::Hidden);
  while (it.hasNext()) {
    it.next();
    if (isCopy(it.fileName())) copies << it.fileName();
  }
  return copies;
}
