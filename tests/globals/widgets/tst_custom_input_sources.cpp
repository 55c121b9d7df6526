#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointingDevice>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>
#include "core/utils/logical_keys.h"
#include "globals/widgets/custom_gesture_listener.h"
#include "globals/widgets/custom_shortcut_manager.h"
#include "globals/models/input_commands.h"

namespace {

// The commands the prompter screen makes of what the two sources report.
struct Recorder {
  QList<KeyboardInputCommand> keys;
  QList<InputGestureTypes> gestures;
  QList<QWidget*> contexts;

  CustomShortcutManager::KeyDownCallback keyDown() {
    return [this](QWidget* context, const QKeyEvent& event) {
      contexts << context;
      keys << KeyboardInputCommand::fromKeyEvent(event);
    };
  }
  std::function<void()> gesture(InputGestureTypes type) {
    return [this, type] { gestures << type; };
  }
};

// A window with a scope holding a focus chain: two buttons and a field; a field outside the scope.
struct KeyWindow {
  QWidget window;
  QWidget* scope = new QWidget(&window);
  QPushButton* first = new QPushButton("First", scope);
  QPushButton* second = new QPushButton("Second", scope);
  QLineEdit* inner = new QLineEdit(scope);
  QLineEdit* outside = new QLineEdit(&window);
  Recorder recorder;
  CustomShortcutManager* manager = nullptr;

  KeyWindow() {
    auto* scopeLayout = new QVBoxLayout(scope);
    scopeLayout->addWidget(first);
    scopeLayout->addWidget(second);
    scopeLayout->addWidget(inner);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(scope);
    layout->addWidget(outside);
    manager = new CustomShortcutManager(scope, recorder.keyDown());
    window.resize(300, 240);
    window.show();
    window.activateWindow();
  }
  QWindow* handle() { return window.windowHandle(); }
  void press(int key, Qt::KeyboardModifiers mods = {}, const QString& text = {}, bool repeat = false) {
    QTest::simulateEvent(handle(), true, key, mods, text, repeat);
  }
  void release(int key, Qt::KeyboardModifiers mods = {}, const QString& text = {}) {
    QTest::simulateEvent(handle(), false, key, mods, text, false);
  }
};

struct Setup {
  QWidget window;
  QLabel* text = new QLabel("Lorem ipsum dolor sit amet");
  QPushButton* button = nullptr;
  Recorder recorder;
  CustomGestureListener* listener = nullptr;
  explicit Setup(bool withScrollArea = false) {
    QWidget* child = text;
    if (withScrollArea) {
      auto* area = new QScrollArea;
      text->setMinimumHeight(2000);
      area->setWidget(text);
      area->setWidgetResizable(true);
      child = area;
    }
    using G = InputGestureTypes;
    listener = new CustomGestureListener(child, recorder.gesture(G::tap), recorder.gesture(G::secondaryTap),
                                         recorder.gesture(G::tertiaryTap), recorder.gesture(G::gestureUp),
                                         recorder.gesture(G::gestureDown), recorder.gesture(G::scrollWheelUp),
                                         recorder.gesture(G::scrollWheelDown), &window);
    button = new QPushButton("Panel button", &window);
    button->move(10, 10);
    listener->setGeometry(0, 0, 400, 300);
    button->raise();
    window.resize(400, 300);
    window.show();
  }
  QWindow* handle() { return window.windowHandle(); }
};

// Delivered as the window system would: to the widget under the pointer, spontaneous, and
// handed on to the parents by Qt when that widget leaves it.
void wheel(QWidget* window, QPoint angle, QPoint pixel = {}, Qt::ScrollPhase phase = Qt::NoScrollPhase) {
  const QPoint pos(200, 150);
  QWidget* receiver = window->childAt(pos);
  const QPointF local = receiver->mapFrom(window, QPointF(pos));
  QWheelEvent event(local, window->mapToGlobal(QPointF(pos)), pixel, angle, Qt::NoButton, Qt::NoModifier, phase,
                    false);
  QSpontaneKeyEvent::setSpontaneous(&event);
  qApp->notify(receiver, &event);
}



}  // namespace

class TestCustomInputSources : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void keyDownBecomesOneCommand_data() {
    QTest::addColumn<int>("qtKey");
    QTest::addColumn<Qt::KeyboardModifiers>("mods");
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("logicalKeyId");
    QTest::addColumn<bool>("control");
    QTest::addColumn<bool>("shift");
    QTest::addColumn<bool>("alt");
    using M = Qt::KeyboardModifiers;
    QTest::newRow("letter") << int(Qt::Key_A) << M() << "a" << qint64('a') << false << false << false;
    QTest::newRow("shifted letter") << int(Qt::Key_A) << M(Qt::ShiftModifier) << "A" << qint64('a') << false << true
                                    << false;
    QTest::newRow("control alt F5") << int(Qt::Key_F5) << M(Qt::ControlModifier | Qt::AltModifier) << ""
                                    << *LogicalKeys::findByLabel("F5") << true << false << true;
    QTest::newRow("space") << int(Qt::Key_Space) << M() << " " << LogicalKeyIds::space << false << false << false;
    QTest::newRow("tab") << int(Qt::Key_Tab) << M() << "\t" << LogicalKeyIds::tab << false << false << false;
    QTest::newRow("backtab") << int(Qt::Key_Backtab) << M(Qt::ShiftModifier) << "" << LogicalKeyIds::tab << false
                             << true << false;
    QTest::newRow("escape") << int(Qt::Key_Escape) << M() << "\x1b" << LogicalKeyIds::escape << false << false << false;
    QTest::newRow("arrow up") << int(Qt::Key_Up) << M() << "" << LogicalKeyIds::arrowUp << false << false << false;
    QTest::newRow("meta arrow up is arrow up") << int(Qt::Key_Up) << M(Qt::MetaModifier) << ""
                                               << LogicalKeyIds::arrowUp << false << false << false;
    QTest::newRow("arrow left") << int(Qt::Key_Left) << M() << "" << LogicalKeyIds::arrowLeft << false << false
                                << false;
    // The platforms report a modifier's own press with the state before it; Qt adds the key itself.
    QTest::newRow("shift alone") << int(Qt::Key_Shift) << M() << "" << LogicalKeyIds::shiftLeft << false << true
                                 << false;
    QTest::newRow("control alone") << int(Qt::Key_Control) << M() << "" << LogicalKeyIds::controlLeft << true
                                   << false << false;
  }

  // Keys that a focused button, the focus chain or a line edit would take still reach the manager,
  // from whichever widget of the scope has the focus; nothing in the scope acts on them.
  void keyDownBecomesOneCommand() {
    QFETCH(int, qtKey);
    QFETCH(Qt::KeyboardModifiers, mods);
    QFETCH(QString, text);
    QFETCH(qint64, logicalKeyId);
    QFETCH(bool, control);
    QFETCH(bool, shift);
    QFETCH(bool, alt);
    for (int focus = 0; focus < 2; ++focus) {
      KeyWindow w;
      QVERIFY(QTest::qWaitForWindowActive(&w.window));
      QWidget* focused = focus == 0 ? static_cast<QWidget*>(w.first) : w.inner;
      focused->setFocus();
      QCOMPARE(QApplication::focusWidget(), focused);
      QSignalSpy clicked(w.first, &QPushButton::clicked);
      w.press(qtKey, mods, text);
      w.release(qtKey, mods, text);
      QCOMPARE(w.recorder.keys.size(), 1);
      QCOMPARE(w.recorder.keys.at(0), KeyboardInputCommand(logicalKeyId, control, shift, alt));
      QCOMPARE(w.recorder.contexts.at(0), w.scope);
      QCOMPARE(QApplication::focusWidget(), focused);  // Tab and the arrows moved nothing
      QCOMPARE(clicked.count(), 0);                     // Space clicked nothing
      QVERIFY(w.inner->text().isEmpty());               // and nothing was typed
    }
  }

  void autoRepeatGivesOneCommandPerKeyDown() {
    KeyWindow w;
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    w.second->setFocus();
    w.press(Qt::Key_Down);
    for (int i = 0; i < 4; ++i) w.press(Qt::Key_Down, {}, {}, true);
    w.release(Qt::Key_Down);
    QCOMPARE(w.recorder.keys.size(), 5);
    for (const KeyboardInputCommand& key : w.recorder.keys) QCOMPARE(key, KeyboardInputCommand(LogicalKeyIds::arrowDown));
  }

  // Key-ups are kept too, but report nothing.
  void keyUpIsHandledWithoutCommand() {
    KeyWindow w;
    QKeyEvent up(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, "a");
    up.ignore();
    QVERIFY(w.manager->handleKeypress(w.scope, &up));
    QVERIFY(up.isAccepted());
    QVERIFY(w.recorder.keys.isEmpty());
    QKeyEvent down(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    QVERIFY(w.manager->handleKeypress(w.scope, &down));
    QCOMPARE(w.recorder.keys.size(), 1);
  }

  // Application shortcuts and dialog keys do not fire from inside the scope; outside it they do.
  void shortcutsAndDialogKeysDoNotSeeScopeKeys() {
    KeyWindow w;
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), &w.window);
    QSignalSpy activated(shortcut, &QShortcut::activated);
    w.first->setFocus();
    w.press(Qt::Key_S, Qt::ControlModifier, "\x13");
    w.release(Qt::Key_S, Qt::ControlModifier, "\x13");
    QCOMPARE(activated.count(), 0);
    QCOMPARE(w.recorder.keys.size(), 1);

    w.outside->setFocus();
    w.press(Qt::Key_S, Qt::ControlModifier, "\x13");
    w.release(Qt::Key_S, Qt::ControlModifier, "\x13");
    QCOMPARE(activated.count(), 1);
    QTest::keyClicks(w.outside, "hi");
    QCOMPARE(w.outside->text(), QString("hi"));
    QCOMPARE(w.recorder.keys.size(), 1);

    QDialog dialog;
    auto* scope = new QWidget(&dialog);
    auto* button = new QPushButton("OK", scope);
    (new QVBoxLayout(scope))->addWidget(button);
    (new QVBoxLayout(&dialog))->addWidget(scope);
    Recorder recorder;
    new CustomShortcutManager(scope, recorder.keyDown());
    QSignalSpy rejected(&dialog, &QDialog::rejected);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    button->setFocus();
    QTest::simulateEvent(dialog.windowHandle(), true, Qt::Key_Escape, {}, "\x1b", false);
    QCOMPARE(rejected.count(), 0);
    QVERIFY(dialog.isVisible());
    QCOMPARE(recorder.keys.size(), 1);
    QCOMPARE(recorder.keys.at(0), KeyboardInputCommand(LogicalKeyIds::escape));
  }

  // The scope nearest the focused widget takes the key; the enclosing one does not see it.
  void innerScopeWins() {
    KeyWindow w;
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    Recorder inner;
    new CustomShortcutManager(w.second, inner.keyDown());
    w.second->setFocus();
    w.press(Qt::Key_B, {}, "b");
    w.first->setFocus();
    w.press(Qt::Key_C, {}, "c");
    QCOMPARE(inner.keys, QList<KeyboardInputCommand>{KeyboardInputCommand('b')});
    QCOMPARE(w.recorder.keys, QList<KeyboardInputCommand>{KeyboardInputCommand('c')});
  }

  void clicksBecomeTaps_data() {
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<QList<InputGestureTypes>>("expected");
    QTest::newRow("left") << Qt::LeftButton << QList<InputGestureTypes>{InputGestureTypes::tap};
    QTest::newRow("right") << Qt::RightButton << QList<InputGestureTypes>{InputGestureTypes::secondaryTap};
    QTest::newRow("middle") << Qt::MiddleButton << QList<InputGestureTypes>{InputGestureTypes::tertiaryTap};
  }

  // A click on the child counts once, however far it bubbles; a button on top keeps its own click.
  void clicksBecomeTaps() {
    QFETCH(Qt::MouseButton, button);
    QFETCH(QList<InputGestureTypes>, expected);
    Setup s;
    QVERIFY(QTest::qWaitForWindowExposed(&s.window));
    QTest::mouseClick(s.handle(), button, {}, QPoint(200, 200));
    QCOMPARE(s.recorder.gestures, expected);
    QTest::mouseClick(s.handle(), button, {}, s.button->geometry().center());
    QCOMPARE(s.recorder.gestures, expected);
  }

  // The middle button reports on its press, not on its release.
  void tertiaryTapFiresOnPress() {
    Setup s;
    QVERIFY(QTest::qWaitForWindowExposed(&s.window));
    QTest::mousePress(s.handle(), Qt::MiddleButton, {}, QPoint(200, 200));
    QCOMPARE(s.recorder.gestures, QList<InputGestureTypes>{InputGestureTypes::tertiaryTap});
    QTest::mouseRelease(s.handle(), Qt::MiddleButton, {}, QPoint(200, 200));
    QCOMPARE(s.recorder.gestures.size(), 1);
  }

  void dragUpdatesFireOncePerQualifyingStep_data() {
    QTest::addColumn<qreal>("crossing");      // vertical part of the move that passes the slop
    QTest::addColumn<QList<qreal>>("steps");  // vertical moves after the drag has started
    QTest::addColumn<QList<InputGestureTypes>>("expected");
    using G = InputGestureTypes;
    QTest::newRow("exactly 3 either way") << 0.0 << QList<qreal>{3, -3} << QList<G>{};
    QTest::newRow("3.5 down") << 0.0 << QList<qreal>{3.5} << QList<G>{G::gestureDown};
    QTest::newRow("3.5 up") << 0.0 << QList<qreal>{-3.5} << QList<G>{G::gestureUp};
    QTest::newRow("40 in one update") << 0.0 << QList<qreal>{40} << QList<G>{G::gestureDown};
    QTest::newRow("long drag up") << 0.0 << QList<qreal>{-10, -10, -2, -10} << QList<G>{G::gestureUp, G::gestureUp, G::gestureUp};
    QTest::newRow("back and forth") << 0.0 << QList<qreal>{8, -8} << QList<G>{G::gestureDown, G::gestureUp};
    // The movement that starts the drag is its first update.
    QTest::newRow("starts 10 down") << 10.0 << QList<qreal>{} << QList<G>{G::gestureDown};
    QTest::newRow("starts 10 up, goes on") << -10.0 << QList<qreal>{-5} << QList<G>{G::gestureUp, G::gestureUp};
    QTest::newRow("starts 3 down") << 3.0 << QList<qreal>{3.5} << QList<G>{G::gestureDown};
  }

  // Sub-pixel moves need a real event, so these go straight to the listener.
  void dragUpdatesFireOncePerQualifyingStep() {
    QFETCH(qreal, crossing);
    QFETCH(QList<qreal>, steps);
    QFETCH(QList<InputGestureTypes>, expected);
    Setup s;
    QVERIFY(QTest::qWaitForWindowExposed(&s.window));
    auto send = [&](QEvent::Type type, QPointF pos, Qt::MouseButtons buttons) {
      QMouseEvent event(type, pos, s.listener->mapToGlobal(pos), Qt::LeftButton, buttons, Qt::NoModifier);
      QApplication::sendEvent(s.listener, &event);
    };
    QPointF pos(200, 100);
    send(QEvent::MouseButtonPress, pos, Qt::LeftButton);
    pos += QPointF(20, crossing);  // past the slop: the drag starts, horizontal movement counts for nothing
    send(QEvent::MouseMove, pos, Qt::LeftButton);
    for (qreal dy : steps) {
      pos += QPointF(5, dy);
      send(QEvent::MouseMove, pos, Qt::LeftButton);
    }
    send(QEvent::MouseButtonRelease, pos, Qt::NoButton);
    QCOMPARE(s.recorder.gestures, expected);  // and the drag was no tap
  }

  // A real drag through the window over a scroll view, with the mouse and with a finger.
  void dragsThroughTheWindow() {
    Setup s(true);
    QVERIFY(QTest::qWaitForWindowExposed(&s.window));
    QTest::mousePress(s.handle(), Qt::LeftButton, {}, QPoint(200, 250));
    for (int y = 240; y >= 100; y -= 10) QTest::mouseMove(s.handle(), QPoint(200, y));
    QTest::mouseRelease(s.handle(), Qt::LeftButton, {}, QPoint(200, 100));
    // Every 10 px step counts, the first (which starts the drag) included.
    QCOMPARE(s.recorder.gestures.size(), 15);
    QVERIFY(std::all_of(s.recorder.gestures.begin(), s.recorder.gestures.end(),
                        [](InputGestureTypes g) { return g == InputGestureTypes::gestureUp; }));

    s.recorder.gestures.clear();
    QPointingDevice* screen = QTest::createTouchDevice();
    QTest::touchEvent(&s.window, screen).press(0, QPoint(200, 100));
    for (int y = 110; y <= 250; y += 10) QTest::touchEvent(&s.window, screen).move(0, QPoint(200, y));
    QTest::touchEvent(&s.window, screen).release(0, QPoint(200, 250));
    // The finger needs 36 px before it drags: those 40 px are one update, then every 10 px step counts.
    QCOMPARE(s.recorder.gestures.size(), 12);
    QVERIFY(std::all_of(s.recorder.gestures.begin(), s.recorder.gestures.end(),
                        [](InputGestureTypes g) { return g == InputGestureTypes::gestureDown; }));

    s.recorder.gestures.clear();
    QTest::touchEvent(&s.window, screen).press(0, QPoint(200, 200));
    QTest::touchEvent(&s.window, screen).move(0, QPoint(205, 204));
    QTest::touchEvent(&s.window, screen).release(0, QPoint(205, 204));
    QCOMPARE(s.recorder.gestures, QList<InputGestureTypes>{InputGestureTypes::tap});
  }

  void wheelStepsFireOnce_data() {
    QTest::addColumn<QPoint>("angle");
    QTest::addColumn<QPoint>("pixel");
    QTest::addColumn<int>("phase");
    QTest::addColumn<QList<InputGestureTypes>>("expected");
    using G = InputGestureTypes;
    // Turned towards the reader (Qt's negative angle) the text moves on: wheel up.
    QTest::newRow("towards the reader") << QPoint(0, -120) << QPoint() << int(Qt::NoScrollPhase) << QList<G>{G::scrollWheelUp};
    QTest::newRow("away") << QPoint(0, 120) << QPoint() << int(Qt::NoScrollPhase) << QList<G>{G::scrollWheelDown};
    QTest::newRow("tiny step, no threshold") << QPoint(0, -1) << QPoint() << int(Qt::NoScrollPhase) << QList<G>{G::scrollWheelUp};
    QTest::newRow("horizontal only") << QPoint(120, 0) << QPoint() << int(Qt::NoScrollPhase) << QList<G>{G::scrollWheelDown};
    QTest::newRow("touchpad pixels") << QPoint(0, -30) << QPoint(0, -12) << int(Qt::ScrollUpdate) << QList<G>{G::scrollWheelUp};
    QTest::newRow("empty phase end") << QPoint() << QPoint() << int(Qt::ScrollEnd) << QList<G>{};
  }

  // Wheel events reach the listener even over a scroll view that scrolls with them, once each.
  void wheelStepsFireOnce() {
    QFETCH(QPoint, angle);
    QFETCH(QPoint, pixel);
    QFETCH(int, phase);
    QFETCH(QList<InputGestureTypes>, expected);
    for (bool scrollArea : {false, true}) {
      Setup s(scrollArea);
      QVERIFY(QTest::qWaitForWindowExposed(&s.window));
      wheel(&s.window, angle, pixel, Qt::ScrollPhase(phase));
      QCOMPARE(s.recorder.gestures, expected);
    }
  }

  // A panel over the child that scrolls with the wheel keeps it: the child's listener sees nothing.
  void wheelOverAPanelIsThePanels() {
    Setup s;
    auto* panel = new QScrollArea(s.text);
    auto* content = new QLabel(QStringLiteral("Panel\n\n\n\n\n\n\n\n\n\n\nEnd"));
    content->setMinimumHeight(1000);
    panel->setWidget(content);
    panel->setGeometry(150, 100, 100, 100);
    panel->show();
    CustomGestureListener::leaveWheelTo(panel);
    QVERIFY(QTest::qWaitForWindowExposed(&s.window));
    QVERIFY(panel->isAncestorOf(s.window.childAt(200, 150)));
    wheel(&s.window, QPoint(0, -120));
    QVERIFY(s.recorder.gestures.isEmpty());
    QVERIFY(panel->verticalScrollBar()->value() > 0);
    // Beside the panel the wheel is the listener's again.
    panel->move(0, 200);
    wheel(&s.window, QPoint(0, -120));
    QCOMPARE(s.recorder.gestures, QList<InputGestureTypes>{InputGestureTypes::scrollWheelUp});
  }
};

QTEST_MAIN(TestCustomInputSources)
#include "tst_custom_input_sources.moc"
