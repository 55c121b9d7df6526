/*
 * Pure string helpers for file locations. A fixed extension-to-MIME table feeds the type lookups
 * and the Android chooser type. Storage-framework URIs, recognised by their prefix, are split and
 * joined in percent-encoded form, while plain paths go through '/' and QDir. The remaining helpers
 * check bare names and containment and build small folder or display texts.
 */
#include "core/utils/storage_location.h"

#include <QDir>
#include <QUrl>

const QList<QPair<QString, QString>>& StorageLocation::knownMimeTypes() {
  static const QList<QPair<QString, QString>> types = {
      {QStringLiteral("json"), QStringLiteral("application/json")},
      {QStringLiteral("docx"), QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.document")},
      {QStringLiteral("rtf"), QStringLiteral("application/rtf")},
      {QStringLiteral("txt"), QStringLiteral("text/plain")},
      {QStringLiteral("kvnd"), QStringLiteral("application/kvnd")},
      {QStringLiteral("log"), QStringLiteral("application/log")},
      {QStringLiteral("default"), QStringLiteral("*/*")},
  };
  return types;
}

// Exact, case-sensitive match: 'json' finds application/json, while 'JSON' gives none.
std::optional<QString> StorageLocation::mimeTypeOf(const QString& extension) {
  for (const auto& [key, type] : knownMimeTypes())
    if (key == extension) return type;
  return std::nullopt;
}

QString StorageLocation::androidOpenMimeType(const QStringList& extensions) {
  QStringList types;
  for (const auto& [key, type] : knownMimeTypes())
    if (extensions.contains(key)) types << type;
  return types.size() == 1 ? types.first() : QStringLiteral("*/*");
}

QString StorageLocation::androidInitialUri() {
  return QStringLiteral("content://com.android.externalstorage.documents/tree/primary%3ADownload");
}

bool StorageLocation::isSafPath(const QString& location) {
  return location.toLower().startsWith(QStringLiteral("content://com.android."));
}

namespace {
QString decoded(const QString& uri) { return QUrl::fromPercentEncoding(uri.toUtf8()); }
QString encoded(const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); }
}  // namespace

// For a URI, '.../document/primary%3ADownload%2Fa.txt' decodes to
// '.../document/primary:Download/a.txt', so the name is 'a.txt'. Everything from the last ':' of
// the rest is re-encoded, giving the folder '.../document/primary%3ADownload'.
std::pair<QString, QString> StorageLocation::getFilePathAndName(const QString& location) {
  if (isSafPath(location)) {
    QStringList pieces = decoded(location).split(QLatin1Char('/'));
    const QString name = pieces.takeLast();
    const QString rest = pieces.join(QLatin1Char('/'));
    const qsizetype colon = rest.lastIndexOf(QLatin1Char(':'));
    return {rest.left(colon) + encoded(rest.mid(colon)), name};
  }
  // 'a.txt' gives ('.', 'a.txt'), '/a.txt' gives ('/', 'a.txt') and '/x/a.txt' gives ('/x',
  // 'a.txt').
  const qsizetype slash = location.lastIndexOf(QLatin1Char('/'));
  if (slash < 0) return {QStringLiteral("."), location};
  return {slash == 0 ? QStringLiteral("/") : location.left(slash), location.mid(slash + 1)};
}

QString StorageLocation::getFullPathOrUri(const QString& folder, const QString& name) {
  // The separator is encoded together with the name, so '/a b' appends '%2Fa%20b' to the folder
  // URI.
  if (isSafPath(folder)) return folder + encoded(QStringLiteral("/") + name);
  return QDir(folder).filePath(name);
}

QString StorageLocation::getFriendlyFullPathOrUri(const QString& location) {
  if (!isSafPath(location)) return location;
  const QString text = decoded(location);
  // Keeps the text after the last ':', so '...primary%3ADownload%2Fa.txt' shows as
  // 'Download/a.txt'.
  return text.mid(text.lastIndexOf(QLatin1Char(':')) + 1);
}

QString StorageLocation::extensionOf(const QString& location) {
  const QString name = lastComponent(location);
  // 'a.tar.gz' gives 'gz', '.hidden' gives 'hidden' and 'a.' gives empty.
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  return dot < 0 ? QString() : name.mid(dot + 1);
}

bool StorageLocation::isSafeFileName(const QString& name) {
  if (name.isEmpty() || name == QStringLiteral(".") || name == QStringLiteral("..")) return false;
  return !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

QString StorageLocation::lastComponent(const QString& path) {
  // With neither separator present, both indexes are -1, so mid(0) returns the whole path.
  const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
  return path.mid(cut + 1);
}

bool StorageLocation::isInsideFolder(const QString& path, const QString& folder) {
  if (path.isEmpty() || folder.isEmpty()) return false;
  const QString cleanFolder = QDir::cleanPath(folder);
  const QString cleanPath = QDir::cleanPath(path);
  // cleanPath leaves a trailing '/' only on the root. Folder '/a/b' therefore does not contain
  // '/a/bc', and '/a/b/../c' is compared as '/a/c'. The size test rejects '/' inside '/'.
  const QString prefix = cleanFolder.endsWith(QLatin1Char('/')) ? cleanFolder : cleanFolder + QLatin1Char('/');
  return cleanPath.startsWith(prefix) && cleanPath.size() > prefix.size();
}

QString StorageLocation::cacheRemoteFolderName(const QString& appTitle) {
  QString compact;
  for (const QChar c : appTitle)
    if (!c.isSpace()) compact += c;
  // 'My App' gives '.myapp_cache_remote'.
  return QStringLiteral(".") + compact.toLower() + QStringLiteral("_cache_remote");
}

QString StorageLocation::iosHelperText(const QString& helperText, const QString& folder) {
  QString text = helperText;
  const qsizetype at = text.indexOf(QStringLiteral("{}"));
  if (at >= 0) text.replace(at, 2, folder);
  return text;
}
