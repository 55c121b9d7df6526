// The translations' placeholder fill: any text and values give the text with its first "{}" marks,
// left to right, replaced by the values in turn, and a value is never filled again.
#include <fuzzer/FuzzedDataProvider.h>
#include "fuzz_support.h"
#include "translations/app_translations.h"

int fuzzOne(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  const QString text = QString::fromUtf8(input.ConsumeRandomLengthString());
  QStringList values;
  while (input.remaining_bytes() > 0 && values.size() < 16) values << QString::fromUtf8(input.ConsumeRandomLengthString());

  const QStringList pieces = text.split(QStringLiteral("{}"));
  QString expected = pieces.first();
  for (qsizetype i = 1; i < pieces.size(); ++i) {
    expected += i - 1 < values.size() ? values.at(i - 1) : QStringLiteral("{}");
    expected += pieces.at(i);
  }
  FUZZ_CHECK(AppTranslations::fill(text, values) == expected);
  // A key that is no key comes back as itself, filled the same way.
  const QString looked = AppTranslations::translate(text, values);
  if (AppTranslations::lookup(text, AppTranslations::currentLocale()) == text) FUZZ_CHECK(looked == expected);
  return 0;
}

KESTRIVANE_FUZZ_MAIN()
