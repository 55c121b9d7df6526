// Closing the window through its guard: whether the guard asks first or answers at once.
#include <QtTest>
#include "core/async.h"
#include "core/window_manager.h"

class TestWindowManager : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // The manager is one shared instance, so each test ends by clearing the guard and detaching its
  // window, which is a local about to be destroyed.
  void cleanup() {
    WindowManager::instance().setCloseGuard({});
    WindowManager::instance().attach(nullptr);
  }
  // The window opens at the size asked for, but never larger than its screen, and centred on it.
  void theWindowFitsItsScreen_data() {
    QTest::addColumn<QSize>("asked");
    QTest::newRow("smaller than the screen") << QSize(300, 200);
    QTest::newRow("wider") << QSize(5000, 200);
    QTest::newRow("taller") << QSize(300, 5000);
  }
  void theWindowFitsItsScreen() {
    QFETCH(QSize, asked);
    QWidget window;
    WindowManager& wm = WindowManager::instance();
    wm.attach(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    wm.setSize(asked);
    wm.center();
    // Lets the queued resize and move take effect before the geometry is read.
    QCoreApplication::processEvents();
    const QRect screen = window.screen()->availableGeometry();
    // The frame is what the window system adds around the client area. The client size is capped
    // at the available screen less that border, so a request 5000 wide comes out as the screen
    // width minus the frame width.
    const QSize frame = window.frameGeometry().size() - window.geometry().size();
    QCOMPARE(window.size(), asked.boundedTo(screen.size() - frame));
    // On failure the message prints the frame's position and size.
    QVERIFY2(screen.contains(window.frameGeometry()), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                                      .arg(window.frameGeometry().x()).arg(window.frameGeometry().y())
                                                                      .arg(window.frameGeometry().width()).arg(window.frameGeometry().height())));
  }

  void theGuardsAnswerDecidesTheClose_data() {
    QTest::addColumn<bool>("waits");
    QTest::addColumn<bool>("mayClose");
    QTest::newRow("answered at once, yes") << false << true;
    QTest::newRow("answered at once, no") << false << false;
    QTest::newRow("answered later, yes") << true << true;
    QTest::newRow("answered later, no") << true << false;
  }
  void theGuardsAnswerDecidesTheClose() {
    QFETCH(bool, waits);
    QFETCH(bool, mayClose);
    QWidget window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    WindowManager::instance().attach(&window);
    // Counts how often the guard is consulted. With waits set, the answer comes only after a 20 ms
    // delay, so closing must wait on the guard's task rather than on its return.
    int asked = 0;
    WindowManager::instance().setCloseGuard([&, waits, mayClose]() -> QCoro::Task<bool> {
      ++asked;
      if (waits) co_await delay(20);
      co_return mayClose;
    });
    // As the title bar's close button does.
    WindowManager::instance().close();
    // Polls until the manager stops reporting a pending question. The further 20 ms lets a hide
    // that follows the answer reach the window.
    QTRY_VERIFY(!WindowManager::instance().isAskingToClose());
    QTest::qWait(20);
    // A refusal leaves the window shown, and the guard is asked exactly once per close, whichever
    // way it answers.
    QCOMPARE(window.isVisible(), !mayClose);
    QCOMPARE(asked, 1);
  }

  // Whatever else is open, nothing of the application stays on screen to keep it running.
  void closingTheWindowClosesWindowsOpenedWithoutAParent() {
    QWidget window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    WindowManager::instance().attach(&window);
    // The guard allows at once, so only the fate of the unparented widget is under test; its
    // hiding is polled because it may follow the close asynchronously.
    WindowManager::instance().setCloseGuard([]() -> QCoro::Task<bool> { co_return true; });
    QWidget orphan;
    orphan.setWindowTitle(QStringLiteral("a dialog without a parent"));
    orphan.show();
    QVERIFY(QTest::qWaitForWindowExposed(&orphan));
    WindowManager::instance().close();
    QTRY_VERIFY(!window.isVisible());
    QTRY_VERIFY(!orphan.isVisible());
  }
};

QTEST_MAIN(TestWindowManager)
#include "tst_window_manager.moc"
