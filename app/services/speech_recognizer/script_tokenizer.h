#pragma once
// Turns script text and recognized text into the same lower-case words, so that the two can be
// compared: numbers are written out in the language's words and punctuation is dropped.
#include <QString>
#include <QStringList>
#include <memory>
#include <unicode/uversion.h>
#include "app_export.h"

U_NAMESPACE_BEGIN
class RuleBasedNumberFormat;
U_NAMESPACE_END

class APP_EXPORT ScriptTokenizer {
 public:
  // language: "en", "fr" or "es"; it chooses the number words and the word for "%".
  explicit ScriptTokenizer(const QString& language);
  ~ScriptTokenizer();
  ScriptTokenizer(const ScriptTokenizer&) = delete;
  ScriptTokenizer& operator=(const ScriptTokenizer&) = delete;

  const QString& language() const { return _language; }
  // Never empty: a text with no word left gives one empty token, and a symbol standing alone
  // between two blanks leaves an empty token in its place.
  QStringList tokenize(const QString& text) const;
  // The number in words of the language, or none when it cannot be written out.
  QString spellOut(qint64 number) const;

 private:
  QString _replaceNumbers(const QString& text) const;
  QString _language;
  QString _percent;
  std::unique_ptr<icu::RuleBasedNumberFormat> _speller;
};
