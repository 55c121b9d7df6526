/*
 * Keeps the voice languages in one base folder inside the documents folder, named after the
 * application title, and derives every path from it. Language folders are named by modelId inside
 * the base folder, download files carry a fixed prefix inside it, and staging folders are siblings
 * named after it. `downloaded()` scans the disk on each call, so `find` and `isDownloaded` reflect
 * the folder as it is now. `removeLeftovers` recognises leftovers only by the names that
 * `newDownloadFile` and `newStagingFolder` produce. Until `open` runs, `_basePath` is empty and
 * the listing and path methods return nothing or empty.
 */
#include "services/speech_recognizer/voice_language_store.h"

#include <QDir>
#include <QFileInfo>
#include <QUuid>
#include <algorithm>
#include <stdexcept>
#include "translations/app_translations.h"

namespace {
// Errors are thrown as `std::runtime_error`, which callers catch as `std::exception`.
[[noreturn]] void fail(const QString& message) { throw std::runtime_error(toStd(message)); }

const QString downloadPrefix = QStringLiteral("temp-srsmodel-");
const QString stagingInfix = QStringLiteral("-staging-");

// Without braces the name holds only hex digits and hyphens.
QString uuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

void sortById(QList<VoiceLanguage>& languages) {
  // Ordering uses `QString`'s `operator<`, which compares UTF-16 code units.
  std::sort(languages.begin(), languages.end(), [](const VoiceLanguage& a, const VoiceLanguage& b) { return a.modelId < b.modelId; });
}
}  // namespace

void VoiceLanguageStore::open(const QString& documentsFolder, const QString& appTitle) {
  // Only spaces are removed. For example, the title "My App" gives the folder `.myapp_srs` in the
  // documents folder.
  QString folderName = appTitle.toLower();
  folderName.remove(QLatin1Char(' '));
  const QString path = QDir::cleanPath(QDir(documentsFolder).filePath(QStringLiteral(".%1_srs").arg(folderName)));
  _basePath = path;
  // `mkpath` also succeeds when the folder already exists.
  if (!QDir().mkpath(path)) fail(QStringLiteral("Unable to create the Voice Language folder: ") + path);
}

QList<VoiceLanguage> VoiceLanguageStore::downloaded() const {
  QList<VoiceLanguage> languages;
  if (_basePath.isEmpty()) return languages;
  // `Hidden` is included so that names starting with a dot are listed as well.
  const QFileInfoList folders = QDir(_basePath).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
  for (const QFileInfo& folder : folders) {
    const QString name = folder.fileName();
    // Links are skipped, so a listed language is always a real directory inside the base folder.
    if (folder.isSymLink()) continue;
    const std::optional<QString> language = VoiceLanguage::languageOfModelId(name);
    // Only folder names of the voice-language id form count as languages. Staging folders lie
    // outside the base folder, and the download file is not a directory.
    if (!language) continue;
    languages.append({name, folder.absoluteFilePath(), *language});
  }
  sortById(languages);
  return languages;
}

std::optional<VoiceLanguage> VoiceLanguageStore::find(const QString& modelId) const {
  // A linear scan over a fresh disk listing on every call.
  for (const VoiceLanguage& language : downloaded())
    if (language.modelId == modelId) return language;
  return std::nullopt;
}

QList<VoiceLanguage> VoiceLanguageStore::offered(const Json& list) {
  // All or nothing: any bad item throws, and no partial list is returned.
  if (!list.is_array()) fail(QStringLiteral("The Voice Language list is not a list"));
  QList<VoiceLanguage> languages;
  for (const Json& item : list) {
    if (!item.is_object()) fail(QStringLiteral("A Voice Language entry is not an object"));
    const auto modelId = item.find("modelId"), language = item.find("language"), version = item.find("version");
    if (modelId == item.end() || !modelId->is_string() || language == item.end() || !language->is_string() ||
        version == item.end() || !version->is_string())
      fail(QStringLiteral("A Voice Language entry lacks its modelId, language or version"));
    const QString id = fromStd(modelId->get<std::string>());
    const QString code = fromStd(language->get<std::string>());
    if (!VoiceLanguage::isCatalogued(code)) fail(QStringLiteral("Invalid language: ") + code);
    // The id becomes a folder name: it must have the one safe form and agree with its language.
    if (VoiceLanguage::languageOfModelId(id) != code) fail(QStringLiteral("Invalid Voice Language: ") + id);
    // Offered entries have no path, unlike downloaded ones. The version is required but not
    // stored.
    languages.append({id, std::nullopt, code});
  }
  sortById(languages);
  return languages;
}

QString VoiceLanguageStore::friendlyName(const std::optional<QString>& modelId) {
  if (!modelId) return tr_(QStringLiteral("voiceScrollInactive"));
  // For example, an id `a-fr-b-1.2` gives section 1 = `fr` and the last section = `1.2`.
  const QString language = modelId->section(QLatin1Char('-'), 1, 1);
  const QString version = modelId->section(QLatin1Char('-'), -1);
  // The catalogue's own name, in every interface language.
  return VoiceLanguage::displayName(language) + QStringLiteral(" - (v") + version + QLatin1Char(')');
}

QString VoiceLanguageStore::folderOf(const QString& modelId) const {
  // Anything that is not a valid id is refused, so no caller can build a path from arbitrary text.
  if (_basePath.isEmpty() || !VoiceLanguage::languageOfModelId(modelId)) return {};
  return QDir(_basePath).filePath(modelId);
}

QString VoiceLanguageStore::newDownloadFile() const { return QDir(_basePath).filePath(downloadPrefix + uuid()); }

QString VoiceLanguageStore::newStagingFolder() const {
  const QFileInfo base(_basePath);
  // A sibling of the base folder, e.g. `/d/.app_srs-staging-<uuid>` for base `/d/.app_srs`.
  return base.dir().filePath(base.fileName() + stagingInfix + uuid());
}

void VoiceLanguageStore::removeLeftovers() const {
  const QFileInfoList files = QDir(_basePath).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
  for (const QFileInfo& file : files)
    if (file.completeBaseName().startsWith(downloadPrefix)) QFile::remove(file.absoluteFilePath());
  const QFileInfo base(_basePath);
  // This pattern also matches the `-old` folders of the swap and the aside folders of deletions,
  // since both start with a staging name.
  const QFileInfoList stale = base.dir().entryInfoList({base.fileName() + stagingInfix + QLatin1Char('*')},
                                                       QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
  for (const QFileInfo& folder : stale) QDir(folder.absoluteFilePath()).removeRecursively();
}

void VoiceLanguageStore::removeFolder(const QString& folder, const QString& aside) {
  // A missing folder, or one that is not a directory, is ignored.
  if (!QFileInfo(folder).isDir()) return;
  // A crash half-way leaves a staging folder, which the next start clears.
  QDir(QDir().rename(folder, aside) ? aside : folder).removeRecursively();
}
