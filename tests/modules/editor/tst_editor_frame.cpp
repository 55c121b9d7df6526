// Pictures of the editor in its page frame: wide and narrow, light and dark, drawer open.
#include <QStandardPaths>
#include <QTabBar>
#include <QTextEdit>
#include <QToolButton>
#include <QTest>
#include "core/fake_prompts.h"
#include "core/service_registry.h"
#include "core/utils/theme_applier.h"
#include "core/values/app_themes.h"
#include "globals/controllers/app_profile.h"
#include "globals/controllers/global_controller.h"
#include "globals/models/universal_document.h"
#include "globals/widgets/app_scaffold.h"
#include "modules/editor/editor_controller.h"
#include "modules/editor/editor_page.h"
#include "support/test_support.h"
#include "translations/app_translations.h"

class TestEditorFrame : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // Test mode for QStandardPaths points the paths the app writes to at test locations. The profile
  // is built from default inputs. The ServiceRegistry takes the GlobalController, and _global
  // keeps the pointer that put returns.
  void initTestCase() {
    QStandardPaths::setTestModeEnabled(true);
    TestSupport::loadTranslations();
    AppProfile::Inputs in;
    GlobalController::setAppProfile(std::make_unique<AppProfile>(AppProfile::build(in, {})));
    Prompts::setInstance(&_prompts);
    _global = ServiceRegistry::instance().put(std::make_unique<GlobalController>());
  }

  // Clearing the registry at the end releases what initTestCase put into it.
  void cleanupTestCase() { ServiceRegistry::instance().clear(); }

  void picturesOfTheFrame_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("dark");
    QTest::addColumn<bool>("drawerOpen");
    QTest::addColumn<QString>("name");
    QTest::newRow("wide light") << 1100 << false << false << "editor-frame-wide-light.png";
    QTest::newRow("wide dark") << 1100 << true << false << "editor-frame-wide-dark.png";
    QTest::newRow("narrow light") << 700 << false << false << "editor-frame-narrow-light.png";
    QTest::newRow("narrow dark") << 700 << true << false << "editor-frame-narrow-dark.png";
    QTest::newRow("narrow drawer open") << 700 << false << true << "editor-frame-narrow-drawer-open.png";
  }

  void picturesOfTheFrame() {
    QFETCH(int, width);
    QFETCH(bool, dark);
    QFETCH(bool, drawerOpen);
    QFETCH(QString, name);
    // The theme is applied before any widget of the frame is built, so the pictures show it in the
    // chosen brightness.
    ThemeApplier::apply(AppThemes::getThemeData(AppThemeName::blue, dark ? Brightness::dark : Brightness::light));

    EditorController controller(_global);
    controller.onInit();
    // QCoro::waitFor runs the controller's coroutine to its end, so the demo document is loaded
    // before the page is built.
    QCoro::waitFor(controller.loadDemoDocument());
    QVERIFY(controller.activeDocument());

    AppScaffoldOptions options;
    options.titleAlignment = Qt::AlignCenter;
    options.title = tr_(QStringLiteral("editor"));
    auto* page = new EditorPage(&controller);
    options.body = page;
    // The page is handed to the frame as its body; the frame centres its title, which is the
    // translated "editor".
    AppScaffold frame(std::move(options));
    frame.resize(width, 720);
    frame.show();
    // Width, wide layout and grab all depend on a window that is really shown, so the test waits
    // until it is exposed.
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    QCOMPARE(frame.isWide(), width > 800);
    // One tab per script of the loaded document.
    QCOMPARE(page->tabBar()->count(), int(controller.activeDocument()->scripts.size()));
    if (drawerOpen) {
      frame.openDrawer();
      // The drawer opens with an animation, so the test waits before taking the picture to catch
      // it fully open.
      QTest::qWait(400);
    }
    // A short wait lets pending paints reach the widgets before grab copies them.
    QTest::qWait(50);
    QVERIFY(frame.grab().save(TestSupport::artifactPath(name)));

    // The document body keeps 8 free below the text box, as at its sides.
    QTextEdit* text = page->textEdit();
    // Maps the text box's lowest pixel row to page coordinates; with a page 600 high, that row
    // must land at 591.
    QCOMPARE(text->mapTo(page, QPoint(0, text->height() - 1)).y(), page->height() - 1 - 8);
    // The menu's arrow stands beside its text, not over it.
    QToolButton* menu = page->menuButton();
    const int textWidth = menu->fontMetrics().horizontalAdvance(menu->text());
    // The button must be at least as wide as its text's advance plus 2 * 4 plus 16; a text 60 wide
    // needs 84 or more. The failure message shows the real width.
    QVERIFY2(menu->width() >= textWidth + 2 * 4 + 16, qPrintable(QString::number(menu->width())));
  }

 private:
  // Installed as the Prompts instance in initTestCase, and lives as long as the test object.
  FakePrompts _prompts;
  // Not owned here; the ServiceRegistry holds the object.
  GlobalController* _global = nullptr;
};

// QTEST_MAIN creates the application and runs the private slots in order. The .moc include is
// needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestEditorFrame)
#include "tst_editor_frame.moc"
