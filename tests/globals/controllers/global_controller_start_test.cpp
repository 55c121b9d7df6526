// The static start in a real documents folder: one that cannot be written, and settings that cannot
// be read beside a good backup. The user hears of both, and the editor works.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>
#include "core/fake_prompts.h"
#include "core/key_value_store.h"
#include "core/service_registry.h"
#include "core/utils/fake_file_picker.h"
#include "globals/controllers/app_logger.h"
#include "globals/controllers/app_profile.h"
#include "globals/controllers/global_controller.h"
#include "modules/editor/editor_controller.h"
#include "modules/splash/splash_controller.h"
#include "support/test_support.h"
#include "translations/app_translations.h"

namespace {
using TestSupport::readFile;

// Gives each test an empty Documents folder under the home folder and a cleared registry and
// static controller state. It also installs fake prompts and a fake file picker, which record
// dialogs and answer file choices.
class StaticStartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ServiceRegistry::instance().clear();
    GlobalController::resetStaticForTesting();
    documents = QDir(QDir::homePath()).filePath(QStringLiteral("Documents"));
    // Removing and recreating the folder drops anything an earlier test left in it, such as
    // settings or kept unreadable copies.
    QDir(documents).removeRecursively();
    QDir().mkpath(documents);
    TestSupport::loadTranslations();
    Prompts::setInstance(&prompts);
    FilePicker::setInstance(&picker);
  }
  void TearDown() override {
    // Teardown undoes setup and detaches the fakes before they are destroyed along with the
    // fixture.
    FilePicker::setInstance(nullptr);
    Prompts::setInstance(nullptr);
    ServiceRegistry::instance().clear();
    GlobalController::resetStaticForTesting();
  }
  QString inDocuments(const QString& name) const { return QDir(documents).filePath(name); }
  // The texts of the dialogs shown after the first screen.
  QStringList noticesShown() {
    // Notices are shown only once the first screen has passed, so this waits for that before
    // reading the recorded messages in order.
    QCoro::waitFor(SplashController::afterFirstScreen());
    QStringList texts;
    for (const FakePromptRecord& record : prompts.prompts()) texts << record.message;
    return texts;
  }

  QString documents;
  FakePrompts prompts;
  FakeFilePicker picker;
};
}  // namespace

// A fresh home, and one whose settings exist but whose remote cache folder was never made.
class ReadOnlyStartTest : public StaticStartTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ReadOnlyStartTest, AReadOnlyDocumentsFolderStartsToAWorkingEditorAndSaysWhy) {
  // Written only when the parameter is true, into both the settings file and its backup, before
  // the folder becomes read-only.
  const QByteArray stored = R"({"appSettings":"{\"eulaAccepted\":true}"})";
  const bool existingSettings = GetParam();
  {
    if (existingSettings) {
      ASSERT_TRUE(TestSupport::writeFile(inDocuments(".kestrivane.db.gs"), stored));
      ASSERT_TRUE(TestSupport::writeFile(inDocuments(".kestrivane.db.bak"), stored));
    }
    // The document is saved outside Documents, so the save can succeed while Documents stays
    // read-only.
    QTemporaryDir elsewhere;
    QFile::setPermissions(elsewhere.path(), QFileDevice::Permissions(0x7777));
    {
      TestSupport::ReadOnlyFolder readOnly(documents);
      ASSERT_TRUE(readOnly.holds());
      // The static start runs to completion before the controller is made and registered.
      QCoro::waitFor(GlobalController::staticInitialize({}));
      auto* global = ServiceRegistry::instance().put(std::make_unique<GlobalController>());
      // Loading reports true only when there were settings to read; in the fresh case the defaults
      // are used.
      EXPECT_EQ(global->loadAppSettingsFromStore(), existingSettings);
      // Persisting must return even though the settings file cannot be written.
      QCoro::waitFor(global->persistAppSettings());

      EditorController editor(global);
      editor.onInit();
      QCoro::waitFor(editor.newDocument());
      const QString target = QDir(elsewhere.path()).filePath(QStringLiteral("talk.kvnd"));
      picker.answer(target);
      // The picker answers the save dialog with the target. The saved file must then be a document
      // that starts with its properties.
      QCoro::waitFor(editor.saveDocument());
      EXPECT_EQ(editor.documentPath(), target);
      EXPECT_FALSE(editor.activeDocumentDirty());
      EXPECT_TRUE(readFile(target).startsWith("{\"properties\""));

      const QStringList shown = noticesShown();
      ASSERT_FALSE(shown.isEmpty());
      // The first notice is the unwritable-folder text naming the folder, and it must mention the
      // settings.
      EXPECT_EQ(shown.first(), tr_(QStringLiteral("startupErrorFolderNotWritable"), {documents}));
      EXPECT_TRUE(shown.first().contains(QStringLiteral("settings"))) << shown.first().toStdString();
    }
    if (existingSettings) {
      // Once write access is back, the stored settings must still hold exactly what was written
      // before the start.
      EXPECT_EQ(readFile(inDocuments(".kestrivane.db.gs")), stored);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(FreshAndExistingSettings, ReadOnlyStartTest, ::testing::Bool());

TEST_F(StaticStartTest, SettingsThatCannotBeReadAreRestoredFromAGoodBackupBeforeAnythingIsWritten) {
  const QByteArray damaged = R"({"appSettings":"{\"actionAssignments\":{\"fly\":[]}}"})";
  const QByteArray good = R"({"appSettings":"{\"eulaAccepted\":true,\"themeMode\":\"dark\"}"})";
  ASSERT_TRUE(TestSupport::writeFile(inDocuments(".kestrivane.db.gs"), damaged));
  ASSERT_TRUE(TestSupport::writeFile(inDocuments(".kestrivane.db.bak"), good));
  // This folder is not read-only, so restoring from the backup can write.
  QCoro::waitFor(GlobalController::staticInitialize({}));
  auto* global = ServiceRegistry::instance().put(std::make_unique<GlobalController>());
  EXPECT_TRUE(global->loadAppSettingsFromStore());
  EXPECT_EQ(global->appSettings.eulaAccepted, true);
  EXPECT_EQ(global->appSettings.themeMode, ThemeMode::dark);
  // Flushing puts the restored settings on disk. After that, the settings file and the backup must
  // match and carry the backup's dark theme.
  GlobalController::settingsStore()->flushPending();
  EXPECT_EQ(readFile(inDocuments(".kestrivane.db.bak")), readFile(inDocuments(".kestrivane.db.gs")));
  EXPECT_TRUE(readFile(inDocuments(".kestrivane.db.gs")).contains("dark"));

  // The refused file is kept once, under its own name plus an unreadable- suffix, with its bytes
  // unchanged. The single notice names that kept copy.
  const QStringList kept = QDir(documents).entryList({QStringLiteral(".kestrivane.db.gs.unreadable-*")}, QDir::Files | QDir::Hidden);
  ASSERT_EQ(kept.size(), 1);
  EXPECT_EQ(readFile(inDocuments(kept.first())), damaged);
  const QStringList shown = noticesShown();
  ASSERT_EQ(shown.size(), 1);
  EXPECT_EQ(shown.first(), tr_(QStringLiteral("settingsInfoRecoveredFromBackup"), {inDocuments(kept.first())}));
}

TEST_F(StaticStartTest, SettingsThatCannotBeReadAnywhereAreResetAndTheUserIsTold) {
  const QByteArray damaged = R"({"appSettings":"{\"locale\":\"en\"}"})";
  ASSERT_TRUE(TestSupport::writeFile(inDocuments(".kestrivane.db.gs"), damaged));
  ASSERT_TRUE(TestSupport::writeFile(inDocuments(".kestrivane.db.bak"), damaged));
  QCoro::waitFor(GlobalController::staticInitialize({}));
  auto* global = ServiceRegistry::instance().put(std::make_unique<GlobalController>());
  // With the backup refused as well, loading returns false and the defaults stay.
  EXPECT_FALSE(global->loadAppSettingsFromStore());
  const QStringList shown = noticesShown();
  ASSERT_GE(shown.size(), 1);
  // The notice is compared, as a prefix, against the reset text built with an empty argument.
  EXPECT_TRUE(shown.first().startsWith(tr_(QStringLiteral("settingsInfoReset"), {QString()}))) << shown.first().toStdString();
}
