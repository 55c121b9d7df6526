// Closing the window through its guard: whether the guard asks first or answers at once.
#include <QtTest>
#include "core/async.h"
#include "core/window_manager.h"

class TestWindowManager : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void cleanup() {
    WindowManager::instance().setCloseGuard({});
    WindowManager::instance().attach(nullptr);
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
    int asked = 0;
    WindowManager::instance().setCloseGuard([&, waits, mayClose]() -> QCoro::Task<bool> {
      ++asked;
      if (waits) co_await delay(20);
      co_return mayClose;
    });
    // As the title bar's close button does.
    WindowManager::instance().close();
    QTRY_VERIFY(!WindowManager::instance().isAskingToClose());
    QTest::qWait(20);
    QCOMPARE(window.isVisible(), !mayClose);
    QCOMPARE(asked, 1);
  }

  // Whatever else is open, nothing of the application stays on screen to keep it running.
  void closingTheWindowClosesWindowsOpenedWithoutAParent() {
    QWidget window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    WindowManager::instance().attach(&window);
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
