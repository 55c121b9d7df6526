#include "support/test_support.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include "translations/app_translations.h"

namespace TestSupport {

QString fixture(const QString& relativePath) {
  return QDir(qEnvironmentVariable("KESTRIVANE_FIXTURES", QStringLiteral("tests/fixtures"))).filePath(relativePath);
}

QString artifactPath(const QString& fileName) {
  QDir dir(qEnvironmentVariable("KESTRIVANE_TEST_ARTIFACTS", QDir::temp().filePath(QStringLiteral("kestrivane-artifacts"))));
  dir.mkpath(QStringLiteral("."));
  return dir.filePath(fileName);
}

QByteArray readFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

bool writeFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

void useTestPaths() { QStandardPaths::setTestModeEnabled(true); }

void loadTranslations() { AppTranslations::setCurrentLocale(QLocale(QLocale::English, QLocale::UnitedStates)); }

}  // namespace TestSupport

// GoogleTest programs get a QApplication (offscreen) so that Qt classes work as in the app.
// Qt Test programs bring their own main through QTEST_MAIN and never call this one.
__attribute__((weak)) int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  TestSupport::useTestPaths();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
