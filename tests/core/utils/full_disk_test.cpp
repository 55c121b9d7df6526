// Writes on a real filesystem that is full, or has one page left: each lands whole or fails where
// the user sees it, and the previous bytes stay.
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <qcoro/qcorotask.h>
#include "core/fake_prompts.h"
#include "core/key_value_store.h"
#include "core/utils/atomic_file.h"
#include "core/utils/file_helper.h"
#include "core/utils/misc_helper.h"
#include "globals/controllers/app_logger.h"
#include "globals/controllers/app_profile.h"
#include "globals/controllers/global_controller.h"
#include "support/test_support.h"
#include "translations/app_translations.h"

namespace {
using TestSupport::readFile;

// A tmpfs of 256 KiB, mounted in this program's own mount namespace.
class FullDiskTest : public ::testing::TestWithParam<qint64> {
 protected:
  // GTEST_SKIP inside SetUp stops the test body from running when no small filesystem can be
  // mounted over the temporary directory, and the globals below are then left untouched.
  void SetUp() override {
    if (const std::optional<QString> why = TestSupport::mountSmallFilesystem(dir.path(), 256 * 1024))
      GTEST_SKIP() << "No small filesystem of our own: " << why->toStdString();
    // With no locale, messages stay as their translation keys, which is what the snackbar checks
    // compare against.
    AppTranslations::setCurrentLocale(std::nullopt);
    GlobalController::resetStaticForTesting();
    GlobalController::setAppProfile(std::make_unique<AppProfile>());
    // From here on, every prompt and snackbar raised by the code under test is recorded by the
    // fixture's FakePrompts.
    Prompts::setInstance(&prompts);
  }
  void TearDown() override {
    // Cleared first because it points at a member of this fixture. The mount is detached last so
    // the temporary directory can be removed when the fixture is destroyed.
    Prompts::setInstance(nullptr);
    GlobalController::resetStaticForTesting();
    ::umount2(QFile::encodeName(dir.path()).constData(), MNT_DETACH);
  }
  QString path(const QString& name) const { return dir.filePath(name); }
  void put(const QString& name, const QByteArray& bytes) { ASSERT_TRUE(TestSupport::writeFile(path(name), bytes)); }
  // Leaves GetParam() bytes free, 4096 or 0, in the filler file that expectOnly allows for.
  void fill() { ASSERT_TRUE(TestSupport::fillFilesystem(dir.path(), GetParam())) << "left: " << GetParam(); }
  // Nothing but the named files and the filler: no temporary copy was left behind.
  void expectOnly(QStringList names) const {
    // Sorted to match entryList's name order. Hidden is listed so a dot-named temporary copy would
    // show up. For example, expectOnly({"talk.kvnd"}) wants exactly filler and talk.kvnd.
    names << QStringLiteral("filler");
    names.sort();
    QStringList found = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    EXPECT_EQ(found, names);
  }
  QStringList snackbars() const {
    QStringList texts;
    for (const auto& s : prompts.snackbars()) texts << s.message;
    return texts;
  }
  // Repeats the 7-byte line "line c\n" and cuts it to exactly bytes, so text(10, 'a') is "line
  // a\nlin".
  static QByteArray text(int bytes, char c) {
    QByteArray out;
    while (out.size() < bytes) out += QByteArray("line ") + c + '\n';
    return out.left(bytes);
  }

  QTemporaryDir dir;
  FakePrompts prompts;
};
}  // namespace

TEST_P(FullDiskTest, AWriteLandsWholeOrFailsWithItsReasonAndKeepsThePreviousFile) {
  const QByteArray before = text(5000, 'a');
  put("talk.kvnd", before);
  fill();
  // Either result is allowed for each size. What is checked is that the file is then entirely old
  // or entirely new, never a mix.
  for (const int size : {3946, 20000}) {
    const QByteArray after = text(size, 'b');
    const std::optional<QString> why = AtomicFile::write(path("talk.kvnd"), after);
    const QByteArray now = readFile(path("talk.kvnd"));
    // A reported failure must carry the system's out-of-space text, with the previous 5000 bytes
    // untouched.
    if (why) {
      EXPECT_EQ(now, before) << size;
      EXPECT_EQ(*why, QStringLiteral("No space left on device"));
    } else {
      EXPECT_EQ(now, after) << size;
      put("talk.kvnd", before);  // the next size starts from the same file
    }
    expectOnly({"talk.kvnd"});
  }
  // The result is an optional reason, so EXPECT_TRUE demands a failure: 60000 bytes cannot land on
  // the filled filesystem.
  EXPECT_TRUE(AtomicFile::write(path("talk.kvnd"), text(60000, 'c')));
}

TEST_P(FullDiskTest, AFailedDocumentSaveSaysWhyAndIsNotCalledSaved) {
  const QByteArray before = text(4700, 'a');
  put("talk.kvnd", before);
  fill();
  bool marked = false;
  // waitFor runs the save coroutine to its end. The last argument is the callback that must not
  // run when the save fails.
  const bool saved = QCoro::waitFor(FileHelper::saveFile(path("talk.kvnd"), QString::fromUtf8(text(16000, 'b')), std::nullopt,
                                                         std::nullopt, [&] { marked = true; }));
  EXPECT_FALSE(saved);
  EXPECT_FALSE(marked);
  EXPECT_EQ(readFile(path("talk.kvnd")), before);
  // Exactly one error snackbar, carrying the translation key since no locale is set.
  EXPECT_EQ(snackbars(), QStringList{QStringLiteral("fileDialogErrorSaveBecause")});
  ASSERT_EQ(prompts.snackbars().size(), 1u);
  EXPECT_EQ(prompts.snackbars()[0].type, MiscHelperSnackbarTypes::error);
  expectOnly({"talk.kvnd"});
}

TEST_P(FullDiskTest, SettingsAndAssignmentsWriteWholeOrReportAndKeepTheStore) {
  KeyValueStore store(dir.path(), QStringLiteral(".kestrivane.db"));
  store.load();
  store.write(QStringLiteral("appSettings"), std::string(3000, 'x'));
  // Written before fill() so there is a store file on disk to protect. writeNow gives nullopt on
  // success.
  ASSERT_EQ(QCoro::waitFor(store.writeNow()), std::nullopt);
  const QByteArray before = readFile(store.mainPath());
  fill();
  GlobalController::setSettingsStore(&store);
  GlobalController controller;
  // Two switch changes, then the assignment sheet's own save.
  controller.appSettings.eulaAccepted = true;
  QCoro::waitFor(controller.persistAppSettings());
  controller.appSettings.hideScrollingControlsWhenMinimized = true;
  QCoro::waitFor(controller.persistAppSettings());
  // Either outcome is accepted, each with its own checks. A landed save puts the same bytes in
  // main and backup. A failed one leaves a whole main file, the old backup and an error snackbar.
  const bool saved = QCoro::waitFor(controller.saveAppSettingsNow());
  const QByteArray main = readFile(store.mainPath()), backup = readFile(store.backupPath());
  const QByteArray after = QByteArray::fromStdString(dumpJsonStd(store.contents()));
  if (saved) {
    EXPECT_EQ(main, after);
    EXPECT_EQ(backup, after);
  } else {
    // The main file may have been replaced before the failure, but only ever by the complete new
    // contents.
    EXPECT_TRUE(main == before || main == after) << main.size();
    EXPECT_EQ(backup, before);
    EXPECT_TRUE(snackbars().contains(QStringLiteral("settingsErrorSaveFailed"))) << snackbars().join(", ").toStdString();
  }
  // The next start reads the settings it had, never an empty store.
  KeyValueStore again(dir.path(), QStringLiteral(".kestrivane.db"));
  again.load();
  EXPECT_TRUE(again.contains(QStringLiteral("appSettings")));
  // Cleared because store is a local that ends with this test.
  GlobalController::setSettingsStore(nullptr);
}

TEST_P(FullDiskTest, ALogTrimLandsWholeOrLeavesTheLogAsItWas) {
  QByteArray lines;
  for (int i = 1; i <= 900; ++i) lines += "[D] 2026-01-01T00:00:00.000 - line " + QByteArray::number(i) + '\n';
  put(".kestrivane.log", lines);
  fill();
  LoggerOutput output(path(".kestrivane.log"));
  output.initialize();
  output.close();
  const QByteArray now = readFile(path(".kestrivane.log"));
  // An unchanged log means the trim did not land. Otherwise only the last 500 of the 900 lines
  // remain.
  if (now != lines) {
    const QList<QByteArray> kept = now.split('\n');
    ASSERT_EQ(kept.size(), 501);  // 500 lines and the end of the last
    EXPECT_TRUE(kept.first().endsWith(" - line 401"));
    EXPECT_TRUE(kept.at(499).endsWith(" - line 900"));
  }
  expectOnly({".kestrivane.log"});
}

// Runs each test with one 4096-byte page free and with nothing free.
INSTANTIATE_TEST_SUITE_P(FourKibAndNothingLeft, FullDiskTest, ::testing::Values(qint64(4096), qint64(0)));

int main(int argc, char** argv) {
  // Called before anything else, so the mounts the tests make stay in the program's own mount
  // namespace.
  TestSupport::rerunInPrivateMountNamespace(argc, argv);
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  TestSupport::useTestPaths();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
