// The snackbar over the screens it reports on, in a real window with the real prompts: its ground
// is whole (nothing of the page shows through it) and it lies above the drawer, the editor's script
// panel and the prompter's panels.
#include <QMainWindow>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTextEdit>
#include <QtTest>
#include "core/async.h"
#include "core/service_registry.h"
#include "core/utils/misc_helper.h"
#include "core/utils/theme_applier.h"
#include "core/values/app_themes.h"
#include "core/widget_prompts.h"
#include "core/widgets/snackbar.h"
#include "globals/controllers/app_profile.h"
#include "globals/controllers/global_controller.h"
#include "globals/widgets/app_scaffold.h"
#include "globals/widgets/slide_panel.h"
#include "globals/widgets/slide_panel_card.h"
#include "modules/editor/editor_controller.h"
#include "modules/editor/editor_page.h"
#include "modules/prompter/fake_prompter_page_model.h"
#include "modules/prompter/prompter_page.h"
#include "support/test_support.h"
#include "translations/app_translations.h"

namespace {
// A message long enough that the snackbar spans much of the window's width, so its margins lie
// over the drawer, the script panel and the text.
const QString longMessage = QStringLiteral("The file: Evening News.kvnd is invalid, please use these supported file "
                                           "extensions: kvnd, rtf, txt, docx");

// The widget's rectangle in the window's coordinates. It is compared with the bar's geometry and
// used for pixels of a grab of the window.
QRect inWindow(const QWidget* widget, const QWidget* window) {
  return QRect(widget->mapTo(window, QPoint(0, 0)), widget->size());
}
}  // namespace

class TestSnackbar : public QObject {
  Q_OBJECT

  GlobalController* _global = nullptr;
  std::unique_ptr<QMainWindow> _window;
  // Registered as the global Prompts instance while a window is open, so MiscHelper's snackbars
  // and dialogs appear in that window.
  std::unique_ptr<WidgetPrompts> _prompts;

  // The prompts object is made only after the window is exposed and is attached to it. The window
  // is 720 px tall at the width each test asks for.
  void _openWindow(QWidget* content, int width) {
    _window = std::make_unique<QMainWindow>();
    _window->setCentralWidget(content);
    _window->resize(width, 720);
    _window->show();
    QVERIFY(QTest::qWaitForWindowExposed(_window.get()));
    _prompts = std::make_unique<WidgetPrompts>(_window.get());
    Prompts::setInstance(_prompts.get());
  }
  void _closeWindow() {
    // Unregisters the instance first, then destroys the prompts, then the window they belong to,
    // so nothing keeps a pointer to a destroyed object.
    Prompts::setInstance(nullptr);
    _prompts.reset();
    _window.reset();
  }
  // The snackbar of that kind, at rest at the bottom of the window.
  Snackbar* _showSnackbar(MiscHelperSnackbarTypes type) {
    MiscHelper::showSnackbar(longMessage, type);
    Snackbar* bar = _prompts->currentSnackbar();
    // Waits until the bar has settled with its bottom edge Snackbar::margin pixels above the
    // window's bottom. In a 720 px window that edge is row 719 - margin. Answers null if no bar
    // appeared or it never settled within qWaitFor's timeout.
    if (!bar || !QTest::qWaitFor([&] { return bar->geometry().bottom() == _window->height() - 1 - Snackbar::margin; }))
      return nullptr;
    return bar;
  }
  // Every pixel of the snackbar's margins (its corners left out) that lies over `under` shows the
  // snackbar's own ground, and the window finds the snackbar there first. Answers the pixels seen.
  static int _groundOver(const QImage& shot, const QWidget* window, const Snackbar* bar, const QRect& under,
                         QString& failure) {
    // Three strips inside the bar's edges. The top strip is 9 px tall, 2 px below the top, and 14
    // px in from each side. The left and right strips are 12 px wide, 14 px in from top and
    // bottom. This leaves out the corners and the bar's centre. For a 600 by 60 bar at (100, 640),
    // the right strip starts at x 686 and covers rows 654 to 685.
    const QRect r = bar->geometry();
    const QList<QRect> margins{QRect(r.left() + 14, r.top() + 2, r.width() - 28, 9),
                               QRect(r.left() + 2, r.top() + 14, 12, r.height() - 28),
                               QRect(r.right() - 13, r.top() + 14, 12, r.height() - 28)};
    // rgb() drops alpha. The ground is opaque, as opaqueColours asserts.
    const QRgb ground = Snackbar::background(bar->type()).rgb();
    int seen = 0;
    for (const QRect& margin : margins) {
      const QRect area = margin & under;
      for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
          ++seen;
          const QRgb pixel = shot.pixel(x, y);
          // childAt finds the topmost widget at that pixel. This checks the bar's stacking as well
          // as its colour.
          QWidget* top = window->childAt(x, y);
          if (qAbs(qRed(pixel) - qRed(ground)) > 1 || qAbs(qGreen(pixel) - qGreen(ground)) > 1 ||
              qAbs(qBlue(pixel) - qBlue(ground)) > 1 || !(top == bar || bar->isAncestorOf(top))) {
            failure = QStringLiteral("at %1,%2: #%3 instead of #%4, topmost %5")
                          .arg(x)
                          .arg(y)
                          .arg(pixel & 0xFFFFFF, 6, 16, QLatin1Char('0'))
                          .arg(ground & 0xFFFFFF, 6, 16, QLatin1Char('0'))
                          .arg(top ? top->metaObject()->className() : "none");
            // Stops at the first bad pixel. The caller's QVERIFY2 then fails on -1 and prints the
            // text set here.
            return -1;
          }
        }
    }
    return seen;
  }

 private Q_SLOTS:
  void initTestCase() {
    // Standard paths point to test directories, so nothing the test writes reaches the user's own
    // settings.
    QStandardPaths::setTestModeEnabled(true);
    TestSupport::loadTranslations();
    GlobalController::resetStaticForTesting();
    AppProfile::Inputs in;
    // Builds a profile from empty inputs and sets it before the controller is made and registered.
    // The editor controller then receives that controller.
    GlobalController::setAppProfile(std::make_unique<AppProfile>(AppProfile::build(in, {})));
    _global = ServiceRegistry::instance().put(std::make_unique<GlobalController>());
  }

  void cleanupTestCase() {
    // Clears the registry before resetting the statics, the reverse of the order used in
    // initTestCase.
    ServiceRegistry::instance().clear();
    GlobalController::resetStaticForTesting();
  }

  // 179 is 70 % of 255 (178.5, rounded). The contrast is white's luminance plus 0.05, which is
  // 1.05, divided by the ground's luminance plus 0.05. It must reach 4.5, the usual minimum for
  // normal text.
  void opaqueColours() {
    // The kinds' tints at 70 % over the snackbar's own dark ground: whole, and white text reads on them.
    for (auto type : {MiscHelperSnackbarTypes::info, MiscHelperSnackbarTypes::error}) {
      const QColor ground = Snackbar::background(type);
      QCOMPARE(ground.alpha(), 255);
      QCOMPARE(Snackbar::tint(type).alpha(), 179);
      const double contrast = 1.05 / (AppThemes::relativeLuminance(ground) + 0.05);
      QVERIFY2(contrast >= 4.5, qPrintable(QString::number(contrast)));
    }
    // The tints are green 500 for info and red 500 for error.
    QCOMPARE(Snackbar::tint(MiscHelperSnackbarTypes::info).rgb(), QColor(0x4C, 0xAF, 0x50).rgb());
    QCOMPARE(Snackbar::tint(MiscHelperSnackbarTypes::error).rgb(), QColor(0xF4, 0x43, 0x36).rgb());
  }

  void overTheEditor_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("dark");
    QTest::addColumn<int>("type");
    // At 700 px the scaffold is not wide, so the test opens its drawer. At 1100 px it is wide and
    // the drawer shows on its own.
    QTest::newRow("narrow light, drawer open") << 700 << false << int(MiscHelperSnackbarTypes::error);
    QTest::newRow("wide dark") << 1100 << true << int(MiscHelperSnackbarTypes::info);
  }

  void overTheEditor() {
    QFETCH(int, width);
    QFETCH(bool, dark);
    QFETCH(int, type);
    // The theme is applied before the page is built, so the page's widgets start in that theme.
    ThemeApplier::apply(AppThemes::getThemeData(AppThemeName::blue, dark ? Brightness::dark : Brightness::light));
    EditorController controller(_global);
    controller.onInit();
    QCoro::waitFor(controller.loadDemoDocument());
    QVERIFY(controller.activeDocument());
    auto* frame = qobject_cast<AppScaffold*>(EditorPage::createFramed(&controller));
    QVERIFY(frame);
    _openWindow(frame, width);
    // The window goes before the controller its page uses, however the test ends.
    const auto closer = qScopeGuard([this] { _closeWindow(); });
    auto* page = frame->findChild<EditorPage*>();
    // Waits until the script panel has finished sliding into view, because the bar must lie above
    // it where they overlap.
    QTRY_VERIFY(page->scriptPanel() && page->scriptPanel()->isVisible());
    QTRY_COMPARE(page->scriptPanel()->status(), SlidePanelAnimation::Status::inView);
    if (!frame->isWide()) {
      frame->openDrawer();
      // Waits until the drawer has fully slid in.
      QTRY_COMPARE(frame->drawer()->x(), 0);
    }
    QVERIFY(frame->drawer() && frame->drawer()->isVisible());

    Snackbar* bar = _showSnackbar(MiscHelperSnackbarTypes(type));
    QVERIFY(bar);
    const QImage shot = _window->grab().toImage();
    QVERIFY(shot.save(TestSupport::artifactPath(
        QStringLiteral("snackbar-over-editor-%1-%2.png").arg(width > 800 ? "wide" : "narrow", dark ? "dark" : "light"))));
    QString failure;
    const int overDrawer = _groundOver(shot, _window.get(), bar, inWindow(frame->drawer(), _window.get()), failure);
    // More than 100 checked pixels means the bar crosses the drawer by more than a sliver.
    QVERIFY2(overDrawer > 100, qPrintable(failure));
    // On a narrow window the message reaches the script panel at the bottom right.
    const QRect card = inWindow(page->scriptPanel()->card(), _window.get());
    QVERIFY(frame->isWide() || card.intersects(bar->geometry()));
    if (card.intersects(bar->geometry())) {
      const int overPanel = _groundOver(shot, _window.get(), bar, card, failure);
      QVERIFY2(overPanel > 100, qPrintable(failure));
    }
    const int overText = _groundOver(shot, _window.get(), bar, inWindow(page->textEdit(), _window.get()), failure);
    QVERIFY2(overText > 100, qPrintable(failure));

    // A dialog opened while the message shows comes between the page and the message.
    spawn(MiscHelper::showInfoDialog(QStringLiteral("A question meanwhile.")));
    QTRY_VERIFY(_prompts->topPanel());
    // A zero wait lets pending events run before the window is grabbed again.
    QTest::qWait(0);
    // After the dialog opens, the bar's margins anywhere in the window must still show its ground
    // and find the bar topmost.
    QVERIFY2(_groundOver(_window->grab().toImage(), _window.get(), bar, _window->rect(), failure) > 0, qPrintable(failure));
    _prompts->closeTop();
  }

  void overThePrompter() {
    ThemeApplier::apply(AppThemes::getThemeData(AppThemeName::blue, Brightness::dark));
    FakePrompterPageModel model;
    model.layOut(200, 100);
    // The page is handed to the window as its central widget, which then owns it.
    auto* page = new PrompterPage(&model);
    _openWindow(page, 1280);
    const auto closer = qScopeGuard([this] { _closeWindow(); });
    SlidePanel* bottom = page->slidePanel(PrompterPageModel::SlidePanelSide::main);
    QVERIFY(bottom);
    QTRY_COMPARE(bottom->status(), SlidePanelAnimation::Status::inView);
    // Scrolls the fake script to its 31st line, so prompter text lies under the message.
    model.hook->jumpTo(model.result->lines[30].yPos);
    Snackbar* bar = _showSnackbar(MiscHelperSnackbarTypes::info);
    QVERIFY(bar);
    const QImage shot = _window->grab().toImage();
    QVERIFY(shot.save(TestSupport::artifactPath(QStringLiteral("snackbar-over-prompter-dark.png"))));
    QString failure;
    QVERIFY2(_groundOver(shot, _window.get(), bar, inWindow(bottom->card(), _window.get()), failure) > 100,
             qPrintable(failure));
    // Over the whole window, more than 1000 margin pixels must show the ground with the bar
    // topmost.
    QVERIFY2(_groundOver(shot, _window.get(), bar, _window->rect(), failure) > 1000, qPrintable(failure));
  }
};

QTEST_MAIN(TestSnackbar)
#include "tst_snackbar.moc"
