#pragma once
// Shared by the tests: a Qt application for GoogleTest programs, fixtures, temporary folders
// and the folder where screenshots are written.
#include <QString>

namespace TestSupport {
// The tests' fixtures folder (tests/fixtures).
QString fixture(const QString& relativePath);
// The folder for pictures a reader can look at (build/main/test-artifacts), created on demand.
QString artifactPath(const QString& fileName);
// Puts QStandardPaths in test mode so nothing touches the user's folders.
void useTestPaths();
}
