#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QDir>
#include <QStandardPaths>
#include <QTabBar>
#include <QTest>
#include <QTextEdit>
#include "core/fake_prompts.h"
#include "core/navigator.h"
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
    AppTranslations::setCurrentLocale(std::nullopt);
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

    _prompts.answer(FakePromptAnswer::press(QStringLiteral("ok")));
    page.action(QStringLiteral("editorClose"))->trigger();
    QTRY_VERIFY(controller.activeDocument() == nullptr);
    QCOMPARE(page.tabBar()->count(), 0);
    QVERIFY(page.textEdit()->isReadOnly());
  }

  // Back from a page above it (the prompter), the editor's text has the keyboard again.
  void textHasTheFocusAgainWhenAPageAboveCloses() {
    GlobalController global;
    EditorController controller(&global);
    controller.onInit();
    QWidget window;
    auto* stack = new QStackedWidget(&window);
    auto* fill = new QVBoxLayout(&window);
    fill->addWidget(stack);
    Navigator navigator(stack);
    QPointer<QLineEdit> above;
    navigator.setRoutes({{QStringLiteral("/editor"), [&controller] { return new EditorPage(&controller); }, {}, RouteTransition::none},
                         {QStringLiteral("/above"), [&above] { return above = new QLineEdit; }, {}, RouteTransition::none}});
    navigator.replace(QStringLiteral("/editor"));
    window.resize(700, 500);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    auto* page = qobject_cast<EditorPage*>(navigator.currentPage());
    QVERIFY(page);
    controller.loadDemoDocument();
    QTRY_VERIFY(controller.activeDocument() != nullptr);
    page->menuButton()->setFocus();  // the prompter is started from a button

    navigator.push(QStringLiteral("/above"));
    above->setFocus();
    QTRY_VERIFY(above->hasFocus());
    navigator.back();
    QTRY_VERIFY(page->textEdit()->hasFocus());
    const QString before = page->textEdit()->toPlainText();
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("x"));
    QCOMPARE(page->textEdit()->toPlainText().size(), before.size() + 1);
  }

 private:
  FakePrompts _prompts;
  FakeFilePicker _picker;
};

QTEST_MAIN(TestEditorPage)
#include "tst_editor_page.moc"
