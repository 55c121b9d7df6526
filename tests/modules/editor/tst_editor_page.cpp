#include <QAction>
#include <QDir>
#include <QStandardPaths>
#include <QTabBar>
#include <QTest>
#include <QTextEdit>
#include "core/fake_prompts.h"
#include "core/utils/fake_file_picker.h"
#include "globals/controllers/app_profile.h"
#include "globals/controllers/global_controller.h"
#include "globals/models/universal_document.h"
#include "modules/editor/editor_controller.h"
#include "modules/editor/editor_page.h"
#include "support/test_support.h"
#include "translations/app_translations.h"

class TestEditorPage : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase() {
    QStandardPaths::setTestModeEnabled(true);
    TestSupport::loadTranslations();
    auto profile = std::make_unique<AppProfile>();
    profile->appTitle = QStringLiteral("Kestrivane");
    GlobalController::setAppProfile(std::move(profile));
    Prompts::setInstance(&_prompts);
    FilePicker::setInstance(&_picker);
  }

  void showsTheOpenDocumentAndFollowsEdits() {
    GlobalController global;
    EditorController controller(&global);
    controller.onInit();
    EditorPage page(&controller);
    page.resize(700, 500);
    page.show();
    QVERIFY(!page.action(QStringLiteral("editorSave"))->isEnabled());

    _picker.answer(TestSupport::fixture(QStringLiteral("documents/hand_written.kvnd")));
    page.action(QStringLiteral("editorOpen"))->trigger();
    QTRY_VERIFY(controller.activeDocument() != nullptr);
    QCOMPARE(page.tabBar()->count(), int(controller.activeDocument()->scripts.size()));
    QVERIFY(page.action(QStringLiteral("editorSave"))->isEnabled());
    QVERIFY(!page.textEdit()->isReadOnly());
    QVERIFY(!controller.activeDocumentDirty());

    page.textEdit()->moveCursor(QTextCursor::End);
    QTest::keyClicks(page.textEdit(), QStringLiteral("more"));
    QVERIFY(controller.activeDocumentDirty());
    page.grab().save(TestSupport::artifactPath(QStringLiteral("editor_page.png")));

    _prompts.answer(FakePromptAnswer::press(tr_(QStringLiteral("ok"))));
    page.action(QStringLiteral("editorClose"))->trigger();
    QTRY_VERIFY(controller.activeDocument() == nullptr);
    QCOMPARE(page.tabBar()->count(), 0);
    QVERIFY(page.textEdit()->isReadOnly());
  }

 private:
  FakePrompts _prompts;
  FakeFilePicker _picker;
};

QTEST_MAIN(TestEditorPage)
#include "tst_editor_page.moc"
