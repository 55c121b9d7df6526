// Start Prompter from the editor's script panel and close the prompter: through the application's
// own routes, the editor's cursor ends where the reading stopped and the text has the keyboard.
#include <QStackedWidget>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QtTest>
#include "core/fake_prompts.h"
#include "core/frame_ticker.h"
#include "core/navigator.h"
#include "core/service_registry.h"
#include "core/utils/fake_file_picker.h"
#include "core/utils/logical_keys.h"
#include "core/utils/theme_applier.h"
#include "core/values/app_themes.h"
#include "core/window_manager.h"
#include "globals/controllers/app_profile.h"
#include "globals/controllers/global_controller.h"
#include "globals/models/bookmark_embed.h"
#include "globals/models/bookmark_shortcut.h"
#include "globals/models/properties.h"
#include "globals/models/universal_document.h"
#include "globals/widgets/slide_panel.h"
#include "modules/editor/editor_controller.h"
#include "modules/editor/editor_page.h"
#include "modules/prompter/prompter_controller.h"
#include "modules/prompter/prompter_page.h"
#include "modules/prompter/widgets/prompter_icon_button.h"
#include "modules/prompter/widgets/prompter_view.h"
#include "routes/app_pages.h"
#include "support/app_routes.h"
#include "support/picture_contrast.h"
#include "support/test_support.h"
#include "translations/app_translations.h"

// Drives the editor and the prompter through the navigator and the application's routes, with
// frames advanced only when the test asks for them.
class TestEditorPrompterRoundTrip : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // Every global that this method sets up points at one of its locals, so all of them are cleared
  // before it returns.
  void closingThePrompterPutsTheCursorWhereTheReadingStopped() {
    ThemeApplier::apply(AppThemes::getThemeData());
    AppTranslations::setCurrentLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    GlobalController::resetStaticForTesting();
    auto profile = std::make_unique<AppProfile>();
    profile->appTitle = QStringLiteral("Kestrivane");
    GlobalController::setAppProfile(std::move(profile));
    FakePrompts prompts;
    Prompts::setInstance(&prompts);
    FakeFilePicker picker;
    FilePicker::setInstance(&picker);
    auto* global = ServiceRegistry::instance().put(std::make_unique<GlobalController>());
    global->appSettings.properties = Properties::defaults();
    // The cursor sync that this test checks only happens with this setting turned on.
    global->appSettings.syncEditorCursorWithPrompter = true;

    QWidget window;
    window.resize(1280, 720);
    // A layout with no margins fills the window with the page stack in which the navigator shows
    // each route.
    auto* fill = new QVBoxLayout(&window);
    fill->setContentsMargins(0, 0, 0, 0);
    auto* stack = new QStackedWidget;
    fill->addWidget(stack);
    WindowManager::instance().attach(&window);
    Navigator navigator(stack);
    Navigator::setInstance(&navigator);
    QPointer<ManualFrameTicker> ticker;
    // The ticker pointer is filled in by the route builder, and prompter frames then run only when
    // ticker->advance() is called.
    navigator.setRoutes(TestSupport::appRoutesWithManualTicker(ticker, false));
    navigator.replace(QStringLiteral("/editor"));
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // The editor controller is found in the registry once the /editor route has been built.
    auto* editor = ServiceRegistry::instance().find<EditorController>();
    auto* page = navigator.currentPage()->findChild<EditorPage*>();
    QVERIFY(page);

    // Two scripts; the second has a bookmark on W halfway down, its embed at bookmarkOffset.
    auto document = UniversalDocument::empty(Properties::defaults());
    // The empty first script makes the script under test index 1, so the test also checks that the
    // editor returns to the right tab.
    document->addScript(std::nullopt, QStringLiteral("Opening"));
    Json ops = Json::array();
    int bookmarkOffset = 0;
    for (int i = 0; i < 40; ++i) {
      if (i == 20) {
        ops.push_back(Json{{"insert", BookmarkEmbed::blockEmbed(QStringLiteral("Weather"),
                                                                BookmarkShortcut::keyboard(LogicalKeys::fromQtKey(Qt::Key_W)))}});
        ops.push_back(Json{{"insert", "\n"}});
      }
      const std::string line = "Line " + std::to_string(i) + " of the evening news, read slowly\n";
      if (i < 20) bookmarkOffset += int(line.size());
      ops.push_back(Json{{"insert", line}});
    }
    document->addScript(dumpJson(ops), QStringLiteral("News"));
    // The second script is made active so that the editor opens on it.
    document->activeScriptIndex = 1;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("news.kvnd"));
    QVERIFY(TestSupport::writeFile(path, document->toText()));
    picker.answer(path);
    QCoro::waitFor(editor->openDocument());
    QTRY_VERIFY(page->textEdit());
    QCOMPARE(page->tabBar()->currentIndex(), 1);

    // Start Prompter from the script panel.
    QWidget* start = page->scriptPanel()->findChild<QWidget*>(QStringLiteral("editorStartPrompter"));
    QVERIFY(start);
    QTest::mouseClick(start, Qt::LeftButton, {}, start->rect().center());
    QTRY_COMPARE(navigator.currentRoute(), QString::fromLatin1(PrompterController::routeName));
    auto* prompter = ServiceRegistry::instance().tryFind<PrompterController>();
    QVERIFY(prompter);
    // Right after the open, the editor's cursor sits at offset 0.
    QCOMPARE(prompter->editorCursorOffset(), 0);
    // The wait allows the prompter's start delay plus two seconds for it to reach its start state.
    QTRY_COMPARE_WITH_TIMEOUT(prompter->configureState(), ConfigureStates::start, PrompterController::startDelayMs + 2000);
    auto* prompterPage = qobject_cast<PrompterPage*>(navigator.currentPage());
    QVERIFY(prompterPage);
    // The reading goes on to the bookmark (its shortcut), a few frames pass, and the prompter closes.
    QTest::keyClick(prompterPage->view(), Qt::Key_W);
    // The ticker is manual, so these three frames are what let the jump take effect before the
    // close.
    for (int i = 0; i < 3; ++i) ticker->advance();
    QCoreApplication::processEvents();
    auto* close = prompterPage->findChild<PrompterIconButton*>(QStringLiteral("prompterCloseButton"));
    QVERIFY(close);
    QTest::mouseClick(close, Qt::LeftButton);
    QTRY_COMPARE(navigator.currentRoute(), QStringLiteral("/editor"));

    // On the bookmark's line, past its embed: the one embed before the reading line counts.
    QTRY_COMPARE(page->textEdit()->textCursor().position(), bookmarkOffset + 1);
    QCOMPARE(page->tabBar()->currentIndex(), 1);
    // The cursor must be placed as a caret only, with no selection left behind.
    QVERIFY(!page->textEdit()->textCursor().hasSelection());
    QTRY_VERIFY(page->textEdit()->hasFocus());
    const QImage shot = window.grab().toImage();
    QVERIFY(shot.save(TestSupport::artifactPath(QStringLiteral("editor-after-prompter.png"))));
    // The editor is back with its script drawn, not a blank page.
    QWidget* text = page->textEdit()->viewport();
    const QRect area(text->mapTo(&window, QPoint(0, 0)), text->size());
    QVERIFY2(TestSupport::textContrast(shot, area) >= 4.5, qPrintable(QString::number(TestSupport::textContrast(shot, area))));
    // Besides the contrast check, more than 300 inked pixels are required, which a blank page does
    // not have.
    QVERIFY(TestSupport::inkedPixels(shot, area, 4.5) > 300);

    // The globals are cleared before the locals they point to go out of scope.
    Navigator::setInstance(nullptr);
    navigator.replace(QStringLiteral("/editor"));
    WindowManager::instance().attach(nullptr);
    ServiceRegistry::instance().clear();
    FilePicker::setInstance(nullptr);
    Prompts::setInstance(nullptr);
  }
};

QTEST_MAIN(TestEditorPrompterRoundTrip)
#include "tst_editor_prompter_round_trip.moc"
