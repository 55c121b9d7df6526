#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QtTest>
#include "app_main.h"
#include "core/key_value_store.h"
#include "core/prompts.h"
#include "core/service_registry.h"
#include "core/widgets/prompt_dialog.h"
#include "core/window_manager.h"
#include "globals/controllers/app_profile.h"
#include "globals/controllers/global_controller.h"
#include "translations/app_translations.h"
#include "modules/splash/splash_controller.h"
#include "modules/splash/splash_page.h"
#include "modules/splash/widgets/svg_logo_view.h"
#include "support/picture_contrast.h"
#include "support/test_support.h"

namespace {
// The columns, as shares of the logo's width from its left edge, between which the wordmark's dark
// letters are drawn in the picture; {1, 0} when none are.
std::pair<double, double> wordmarkSpan(const QImage& shot, const QRect& logo) {
  int first = -1, last = -1;
  for (int x = logo.left(); x <= logo.right(); ++x)
    for (int y = logo.top(); y <= logo.bottom(); ++y)
      if (TestSupport::near(shot.pixel(x, y), 0xFF202124, 40)) {
        if (first < 0) first = x;
        last = x;
        break;
      }
  if (first < 0) return {1, 0};
  return {double(first - logo.left()) / logo.width(), double(last - logo.left() + 1) / logo.width()};
}

// The whole name is drawn where the logo places it, from 44 % to 99 % of its width, with room to
// spare at the edge: a wider face cut off at the picture's edge reaches 100 %.
void verifyWholeWordmark(const QImage& shot, const QRect& logo, const char* name) {
  const auto [from, to] = wordmarkSpan(shot, logo);
  QVERIFY2(from > 0.42 && from < 0.46, qPrintable(QStringLiteral("%1 starts at %2").arg(name).arg(from)));
  QVERIFY2(to > 0.97 && to < 0.995, qPrintable(QStringLiteral("%1 ends at %2").arg(name).arg(to)));
}
}  // namespace

// Counts the paints a widget receives.
class PaintCounter : public QObject {
 public:
  int paints = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

class TestSplashPage : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase() { TestSupport::loadTranslations(); }

  void logoIsScaledFromItsDesignWidthWithTheWindow_data() {
    QTest::addColumn<QSize>("window");
    QTest::addColumn<double>("logoWidth");
    QTest::newRow("design size") << QSize(960, 720) << 640.0;
    QTest::newRow("half as wide") << QSize(480, 720) << 320.0;
    QTest::newRow("wider and lower") << QSize(1440, 400) << 960.0;
  }

  void logoIsScaledFromItsDesignWidthWithTheWindow() {
    QFETCH(QSize, window);
    QFETCH(double, logoWidth);
    SplashController controller;
    App root;
    auto* page = new SplashPage(&controller);
    root.stack()->addWidget(page);
    root.resize(window);
    root.show();
    QVERIFY(QTest::qWaitForWindowExposed(&root));
    QTRY_VERIFY(page->logo());  // made once the first frame, the background alone, is painted
    QCOMPARE(page->logo()->logoWidth(), logoWidth);
    root.resize(960, 720);
    QCOMPARE(page->logo()->logoWidth(), 640.0);
  }

  // Each edition's logo is drawn, at the width asked for and in device pixels; a file that is not
  // there draws nothing.
  void logoDrawsEachEditionsPicture() {
    auto drawnPixels = [](SvgLogoView& view) {
      view.resize(400, 300);
      view.setLogoWidth(200);
      const QImage image = view.grab().toImage();
      const QRgb background = image.pixel(0, 0);
      int drawn = 0;
      for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) drawn += image.pixel(x, y) != background;
      return drawn;
    };
    for (const char* name : {"logo-splash.svg", "logo-splash-remote.svg", "logo-splash-voice.svg"}) {
      SvgLogoView view(QStringLiteral(":/lib/app/assets/images/") + QLatin1String(name));
      QVERIFY2(view.isValid(), name);
      QVERIFY2(drawnPixels(view) > 1000, name);
      // Whatever faces are installed, the whole name shows.
      view.resize(640, 256);
      view.setLogoWidth(640);
      verifyWholeWordmark(view.grab().toImage(), view.logoRect().toAlignedRect(), name);
    }
    SvgLogoView missing(QStringLiteral(":/lib/app/assets/images/no-such-logo.svg"));
    QVERIFY(!missing.isValid());
    QCOMPARE(drawnPixels(missing), 0);
  }

  void eachStepIsOnScreenWhileItRuns() {
    SplashController controller;
    App root;
    auto* page = new SplashPage(&controller);
    root.stack()->addWidget(page);
    root.resize(960, 720);
    root.show();
    QVERIFY(QTest::qWaitForWindowExposed(&root));
    QTRY_VERIFY(page->progressLabel());
    QCoro::waitFor(controller.onReady());
    QTest::qWait(SplashPage::fadeMs / 10);
    PaintCounter counter;
    page->progressLabel()->installEventFilter(&counter);
    // Without a turn of the event loop, as the start-up steps run.
    controller.updateProgress(QStringLiteral("Reading App Settings..."));
    QCOMPARE(counter.paints, 1);
    QCOMPARE(page->progressLabel()->text(), QStringLiteral("Reading App Settings..."));
    controller.updateProgress(QStringLiteral("Startup Check..."));
    QCOMPARE(counter.paints, 2);
    QTest::qWait(SplashPage::fadeMs + 200);
    const QImage shot = root.grab().toImage();
    QVERIFY(shot.save(TestSupport::artifactPath(QStringLiteral("splash.png"))));
    const QRect logo = page->logo()->logoRect().translated(page->logo()->mapTo(&root, QPoint(0, 0))).toAlignedRect();
    verifyWholeWordmark(shot, logo, "splash.png");
    // The step under it reads.
    const QRect step(page->progressLabel()->mapTo(&root, QPoint(0, 0)), page->progressLabel()->size());
    QVERIFY2(TestSupport::textContrast(shot, step) >= 4.5, qPrintable(QString::number(TestSupport::textContrast(shot, step))));
  }

  // Through the application's own prompts, in a real window, as on a first start.
  void licenceAgreementInTheWindow() {
    QTemporaryDir home;
    GlobalController::resetStaticForTesting();
    GlobalController::setAppProfile(std::make_unique<AppProfile>(AppProfile::build(AppProfile::Inputs{}, {})));
    KeyValueStore* store = KeyValueStore::open(home.path(), QStringLiteral(".kestrivane.db"));
    store->load();
    GlobalController::setSettingsStore(store);
    auto* global = ServiceRegistry::instance().put(std::make_unique<GlobalController>());
    QWidget window;
    window.resize(960, 720);
    WindowManager::instance().attach(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    auto shown = SplashController::showLicenceAgreement();
    auto licence = [&window]() -> PromptDialog* { return window.findChild<PromptDialog*>(); };
    QTRY_VERIFY(licence() && licence()->isVisible());
    auto* text = licence()->findChild<QTextBrowser*>(QStringLiteral("licenceText"));
    QVERIFY(text);
    QTRY_COMPARE(QApplication::focusWidget(), licence()->buttons().value(0));
    QTest::qWait(50);
    const int visibleLines = text->viewport()->height() / text->fontMetrics().lineSpacing();
    QVERIFY2(visibleLines >= 12, qPrintable(QString::number(visibleLines)));
    // The whole text frame shows, its right edge too.
    const QWidget* shownArea = text->parentWidget();
    QVERIFY2(text->geometry().right() < shownArea->width(),
             qPrintable(QStringLiteral("%1 in %2").arg(text->geometry().right()).arg(shownArea->width())));
    QVERIFY(window.grab().save(TestSupport::artifactPath(QStringLiteral("licence.png"))));

    // Every prompt closed at once, as the prompter does: the agreement comes back.
    Prompts::instance().closeTop();
    QTRY_VERIFY(licence() && licence()->isVisible());
    QVERIFY(!shown.isReady());
    QVERIFY(global->appSettings.eulaAccepted != true);
    QTest::keyClick(licence(), Qt::Key_Escape);
    QTest::qWait(50);
    QVERIFY(!shown.isReady());

    const QList<QPushButton*> buttons = licence()->buttons();
    QCOMPARE(buttons.size(), 1);
    QCOMPARE(buttons.first()->text(), tr_(QStringLiteral("eulaAgreeButton")));
    // It opens on its button, not on the title above the text: Return alone, with no Tab first,
    // agrees, as a click does.
    QTRY_COMPARE(QApplication::focusWidget(), buttons.first());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_VERIFY(shown.isReady());
    QCOMPARE(global->appSettings.eulaAccepted, std::optional<bool>(true));
    QCOMPARE(Prompts::instance().openCount(), 0);
    ServiceRegistry::instance().clear();
    GlobalController::resetStaticForTesting();
  }
};

QTEST_MAIN(TestSplashPage)
#include "tst_splash_page.moc"
