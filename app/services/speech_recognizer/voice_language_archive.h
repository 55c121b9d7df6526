#pragma once
// Unpacks a downloaded voice-language archive into a new folder. The archive comes from outside, so
// every entry is checked before anything is written: no absolute names, no "..", no backslashes, no
// links, and a cap on the unpacked size.
#include <QString>
#include "app_export.h"

namespace VoiceLanguageArchive {
constexpr qint64 defaultSizeLimit = qint64(2) * 1024 * 1024 * 1024;  // 2 GiB

// Extracts zipFile into folder, which must not exist yet; throws std::runtime_error with a text for
// the user. On failure the folder is removed again.
APP_EXPORT void extract(const QString& zipFile, const QString& folder, qint64 sizeLimit = defaultSizeLimit);
// Whether an entry name may be written below the target folder.
APP_EXPORT bool isSafeEntryName(const QString& name);
}  // namespace VoiceLanguageArchive
