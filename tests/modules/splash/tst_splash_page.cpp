#include <QLabel>
#include <QStackedWidget>
#include <QtTest>
#include "app_main.h"
#include "modules/splash/splash_controller.h"
#include "modules/splash/splash_page.h"
#include "modules/splash/widgets/svg_logo_view.h"
#include "support/test_support.h"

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
    QCOMPARE(page->logo()->logoWidth(), logoWidth);
    root.resize(960, 720);
    QCOMPARE(page->logo()->logoWidth(), 640.0);
  }

  void eachStepIsOnScreenWhileItRuns() {
    SplashController controller;
    App root;
    auto* page = new SplashPage(&controller);
    root.stack()->addWidget(page);
    root.resize(960, 720);
    root.show();
    QVERIFY(QTest::qWaitForWindowExposed(&root));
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
    QVERIFY(root.grab().save(TestSupport::artifactPath(QStringLiteral("splash.png"))));
  }
};

QTEST_MAIN(TestSplashPage)
#include "tst_splash_page.moc"
