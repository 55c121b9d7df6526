/*
 * Checks that documentData wraps any text (empty, escaped, control or non-BMP) as a one-insert
 * JSON array identical to what the JSON library itself writes.
 */
#include <gtest/gtest.h>
#include "core/json_util.h"
#include "core/utils/import_file.h"

TEST(ImportFileTest, DocumentDataIsTheOneInsertTheJsonLibraryWrites) {
  const QString texts[] = {QString(), QStringLiteral("plain"), QStringLiteral("quote \" and \\ backslash"),
                           QStringLiteral("lines\nand\r\ntabs\t\b\f"), QStringLiteral("controls \x01\x1f\x7f"),
                           u"\u00e9 \u65e5 \U0001F3AC \uFFFC \u2028"_qs};
  for (const QString& text : texts) {
    const QString data = ImportFile::documentData(text);
    // The insert always ends in an added newline, and the result must also parse back to the same
    // value.
    EXPECT_EQ(data, dumpJson(Json::array({Json{{"insert", toStd(text + QLatin1Char('\n'))}}}))) << text.toStdString();
    EXPECT_EQ(parseJson(data), Json::array({Json{{"insert", toStd(text + QLatin1Char('\n'))}}}));
  }
}
