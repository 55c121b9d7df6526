/*
 * Normalizes text into lowercase words. ASCII digit runs are spelled out through an ICU spellout
 * formatter for the language, and hyphens, percent signs and line breaks are rewritten. White
 * space runs then collapse to one blank, and every character that is not a letter, mark, decimal
 * digit, connector or join control is dropped.
 */
#include "services/speech_recognizer/script_tokenizer.h"

#include <charconv>
#include <unicode/locid.h>
#include <unicode/rbnf.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>

namespace {
icu::UnicodeString toIcu(const QString& text) {
  return icu::UnicodeString(reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
}
QString fromIcu(const icu::UnicodeString& text) {
  return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

bool isAsciiDigit(QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; }

// What survives the clean-up of punctuation and symbols.
bool isKept(UChar32 c) {
  if (u_isUWhiteSpace(c) || u_hasBinaryProperty(c, UCHAR_ALPHABETIC) || u_hasBinaryProperty(c, UCHAR_JOIN_CONTROL))
    return true;
  const int32_t mask = U_GET_GC_MASK(c);
  return (mask & (U_GC_M_MASK | U_GC_ND_MASK | U_GC_PC_MASK)) != 0;
}
}  // namespace

ScriptTokenizer::ScriptTokenizer(const QString& language) : _language(language) {
  // Any other language gets the English word for percent.
  if (language == QLatin1String("fr")) _percent = QStringLiteral("pour cent");
  else if (language == QLatin1String("es")) _percent = QStringLiteral("por ciento");
  else _percent = QStringLiteral("percent");
  UErrorCode status = U_ZERO_ERROR;
  _speller = std::make_unique<icu::RuleBasedNumberFormat>(icu::URBNF_SPELLOUT, icu::Locale(language.toLatin1().constData()),
                                                          status);
  // Without a formatter spellOut returns an empty text and numbers stay as digits.
  if (U_FAILURE(status)) _speller.reset();
}

ScriptTokenizer::~ScriptTokenizer() = default;

QString ScriptTokenizer::spellOut(qint64 number) const {
  if (!_speller) return {};
  icu::UnicodeString words;
  _speller->format(static_cast<int64_t>(number), words);
  return fromIcu(words);
}

QString ScriptTokenizer::_replaceNumbers(const QString& text) const {
  QString out;
  out.reserve(text.size() + 16);
  qsizetype i = 0;
  while (i < text.size()) {
    if (!isAsciiDigit(text[i])) {
      out += text[i++];
      continue;
    }
    qsizetype end = i;
    while (end < text.size() && isAsciiDigit(text[end])) ++end;
    const QByteArray digits = text.mid(i, end - i).toLatin1();
    qint64 value = 0;
    const auto [ptr, error] = std::from_chars(digits.constData(), digits.constData() + digits.size(), value);
    const QString words = error == std::errc() ? spellOut(value) : QString();
    // A run too long for an integer stays as it is.
    if (words.isEmpty()) out += QStringView(text).mid(i, end - i);
    else out += QLatin1Char(' ') + words + QLatin1Char(' ');
    i = end;
  }
  return out;
}

QStringList ScriptTokenizer::tokenize(const QString& text) const {
  QString s = _replaceNumbers(text);
  // Hyphens are split only after numbers are spelled, so a hyphen inside a spelled number also
  // separates words.
  s.replace(QLatin1Char('-'), QLatin1Char(' '));
  // "12%" thus ends as " twelve percent" in English.
  s.replace(QLatin1Char('%'), _percent);
  s.remove(QLatin1Char('\r'));
  s.replace(QLatin1Char('\n'), QLatin1Char(' '));

  // Runs of white space become one blank; then every symbol goes, which can leave two blanks.
  const icu::UnicodeString source = toIcu(s);
  icu::UnicodeString kept;
  bool inSpace = false;
  for (int32_t i = 0; i < source.length();) {
    const UChar32 c = source.char32At(i);
    i += U16_LENGTH(c);
    if (u_isUWhiteSpace(c)) {
      if (!inSpace) kept.append(UChar(' '));
      inSpace = true;
      continue;
    }
    // A dropped symbol still ends the white space run, so "a , b" keeps two blanks and splits into
    // "a", "", "b".
    inSpace = false;
    if (isKept(c)) kept.append(c);
  }
  // Lowering with the root locale applies no language-specific case rules.
  kept.toLower(icu::Locale::getRoot());
  return fromIcu(kept).trimmed().split(QLatin1Char(' '));
}
