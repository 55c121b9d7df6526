#pragma once
// The voice languages on disk: the base folder, the languages downloaded into it, what an
// interrupted download or deletion leaves behind, and the places a download works in. Every folder
// name comes from the fixed form of a voice-language id, never from outside as it stands.
#include <QList>
#include <QString>
#include <optional>
#include "core/json_util.h"
#include "globals/models/voice_language.h"

class VoiceLanguageStore {
 public:
  // The base folder for an application title in the documents folder, created when missing;
  // throws when it cannot be.
  void open(const QString& documentsFolder, const QString& appTitle);
  bool isOpen() const { return !_basePath.isEmpty(); }
  const QString& basePath() const { return _basePath; }

  // Downloaded languages, sorted by modelId.
  QList<VoiceLanguage> downloaded() const;
  std::optional<VoiceLanguage> find(const QString& modelId) const;
  bool isDownloaded(const std::optional<QString>& modelId) const { return modelId && find(*modelId); }
  // Offered languages from the "result" list of the vendor; a language outside the catalogue or a
  // malformed item fails the whole list.
  static QList<VoiceLanguage> offered(const Json& list);
  static QString friendlyName(const std::optional<QString>& modelId);

  // The folder of a valid id, or empty.
  QString folderOf(const QString& modelId) const;
  // A new download file in the base folder, and a new folder beside the base folder where an
  // archive is unpacked and checked (on the same disk, so that it moves into place by a rename).
  QString newDownloadFile() const;
  QString newStagingFolder() const;
  // Files and folders of downloads and deletions that a crash interrupted.
  void removeLeftovers() const;
  // Moves the folder aside (a new staging folder, so that it is no longer listed) and removes it
  // there. File work: the caller runs it off the event loop.
  static void removeFolder(const QString& folder, const QString& aside);

 private:
  QString _basePath;
};
