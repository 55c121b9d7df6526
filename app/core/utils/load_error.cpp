/*
 * Turns a LoadError into the translated sentence shown to the user, choosing one translation key
 * per kind and filling in the file name and, where the kind has one, the limit or detail.
 */
#include "core/utils/load_error.h"

#include <QLocale>
#include "translations/app_translations.h"

QString LoadError::reasonFor(const QString& fileName) const {
  // The limit is formatted with the current app locale, falling back to English when there is
  // none, so 1000000 reads as "1,000,000".
  const QString limit = AppTranslations::currentLocale().value_or(QLocale(QLocale::English)).toString(_limit);
  switch (_kind) {
    case LoadErrorKind::unreadable:
      return tr_(QStringLiteral("editorLoadErrorUnreadable"), {fileName});
    case LoadErrorKind::notText:
      return tr_(QStringLiteral("editorLoadErrorNotText"), {fileName});
    case LoadErrorKind::notDocument:
      return tr_(QStringLiteral("editorLoadErrorNotDocument"), {fileName});
    case LoadErrorKind::tooLarge:
      return tr_(QStringLiteral("editorLoadErrorTooLarge"), {fileName, limit});
    case LoadErrorKind::notRegularFile:
      // The detail is itself a translation key, translated here before it is put into the
      // sentence.
      return tr_(QStringLiteral("editorLoadErrorNotRegularFile"), {fileName, tr_(_detail)});
    case LoadErrorKind::tooManyLines:
      return tr_(QStringLiteral("editorLoadErrorTooManyLines"), {fileName, limit});
    case LoadErrorKind::damagedRtf:
      return tr_(QStringLiteral("editorLoadErrorDamagedRtf"), {fileName});
    case LoadErrorKind::damagedDocx:
      return tr_(QStringLiteral("editorLoadErrorDamagedDocx"), {fileName});
    // A cancelled load has nothing to say, and gives an empty string, as any kind not listed does.
    case LoadErrorKind::cancelled:
      break;
  }
  return {};
}
