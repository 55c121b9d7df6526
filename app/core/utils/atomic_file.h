#pragma once
// Writes a whole file or nothing. The bytes go to a temporary file beside the target, every write and
// the sync to the disk are checked, and only then does the temporary take the target's place; any
// failure keeps the previous file as it was, removes the temporary and says why.
#include <QByteArray>
#include <QString>
#include <optional>
#include "app_export.h"

class APP_EXPORT AtomicFile {
 public:
  AtomicFile() = delete;

  // None once path holds exactly bytes; else the reason, as the system gives it ("No space left on
  // device"). A symbolic link is written through, as an editor would; the file keeps its permissions.
  static std::optional<QString> write(const QString& path, const QByteArray& bytes);
  // As write(), for a name someone else chose: a symbolic link at path is replaced by the file,
  // never written through, so nothing outside path's folder is touched. Its mode is not kept.
  static std::optional<QString> writeReplacingLink(const QString& path, const QByteArray& bytes);
  // As write(); throws std::runtime_error "Cannot write <path>: <reason>".
  static void writeOrThrow(const QString& path, const QByteArray& bytes);

  // The temporary's name for fileName: "<fileName>.XXXXXX" with six letters or digits, the name cut
  // (at a character, in UTF-8 bytes) so that the whole fits within nameMax bytes.
  static QString temporaryName(const QString& fileName, int nameMax);
};
