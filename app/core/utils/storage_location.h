#pragma once
// The pure text side of file locations: storage-framework URIs and paths, their folders and names,
// the names accepted from outside, and the texts the mobile choosers are given.
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include "app_export.h"

class APP_EXPORT StorageLocation {
 public:
  StorageLocation() = delete;

  // Extension (without dot) to MIME type, in the order the choosers list them.
  static const QList<QPair<QString, QString>>& knownMimeTypes();
  static std::optional<QString> mimeTypeOf(const QString& extension);
  // The one MIME type of the known extensions among these, else "*/*".
  static QString androidOpenMimeType(const QStringList& extensions);
  // The Downloads folder of the primary shared storage as a storage-framework tree.
  static QString androidInitialUri();

  // A document of one of the system's providers ("content://com.android.", any letter case).
  static bool isSafPath(const QString& location);
  // (folder, file name); for a URI the folder is the parent document in the framework's encoding.
  static std::pair<QString, QString> getFilePathAndName(const QString& location);
  static QString getFullPathOrUri(const QString& folder, const QString& name);
  static QString getFriendlyFullPathOrUri(const QString& location);
  // The text after the last "." of the last component; empty when there is none.
  static QString extensionOf(const QString& location);

  // A bare file name: not empty, not "." or "..", no "/" or "\\", no NUL.
  static bool isSafeFileName(const QString& name);
  // The last component of a path that may use either separator.
  static QString lastComponent(const QString& path);
  // Whether path lies inside folder, compared by whole components after cleaning both.
  static bool isInsideFolder(const QString& path, const QString& folder);
  // "." + the title without blanks, lower case, + "_cache_remote".
  static QString cacheRemoteFolderName(const QString& appTitle);
  // The iOS helper text with its "{}" replaced by the folder.
  static QString iosHelperText(const QString& helperText, const QString& folder);
};
