#pragma once
// Why a file could not be opened as a document: the kind tells the user (one translated reason per
// kind), the English text tells the log.
#include <QString>
#include <stdexcept>
#include <string>
#include "app_export.h"

enum class LoadErrorKind {
  unreadable,    // missing, no permission, an I/O error
  notText,       // not UTF-8 text
  notDocument,   // not a document of any kind the editor opens
  tooLarge,      // over a size limit; limit is the size in MiB
  notRegularFile,  // a named pipe, a device, a folder: detail is the key of its kind's name
  tooManyLines,  // more lines than a script can sensibly hold; limit is the count
  damagedRtf,
  damagedDocx,
  cancelled,     // the user stopped it: nothing to report
};

class APP_EXPORT LoadError : public std::runtime_error {
 public:
  LoadError(LoadErrorKind kind, const std::string& what, qint64 limit = 0, QString detail = {})
      : std::runtime_error(what), _kind(kind), _limit(limit), _detail(std::move(detail)) {}

  LoadErrorKind kind() const { return _kind; }
  qint64 limit() const { return _limit; }

  // The translated sentence that names the file and the reason, for the error snackbar.
  QString reasonFor(const QString& fileName) const;

 private:
  LoadErrorKind _kind;
  qint64 _limit;
  QString _detail;
};
