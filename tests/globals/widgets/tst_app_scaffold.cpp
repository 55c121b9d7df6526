// The page frame in a real window: drawer modes, the developer gesture, navigation, About and the log export.
#include <algorithm>
#include <cstdlib>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>
#include "core/async.h"
#include "core/fake_prompts.h"
#include "core/utils/fake_file_picker.h"
#include "core/navigator.h"
#include "core/service_registry.h"
#include "core/utils/theme_applier.h"
#include "core/values/app_themes.h"
#include "core/values/readable_colors.h"
#include "core/widget_prompts.h"
#include "core/window_manager.h"
#include "globals/controllers/app_logger.h"
#include "globals/controllers/app_profile.h"
#include "globals/controllers/global_controller.h"
#include "globals/widgets/about_dialog.h"
#include "globals/widgets/app_bar_title.h"
#include "globals/widgets/app_drawer.h"
#include "globals/widgets/app_drawer_entry.h"
#include "globals/widgets/app_drawer_header.h"
#include "globals/widgets/app_scaffold.h"
#include "globals/widgets/app_window_button.h"
#include "globals/widgets/material_icons.h"
#include "modules/settings/settings_page.h"
#include "routes/app_pages.h"
#include "core/utils/focus_ring.h"
#include "support/accessible_walk.h"
#include "support/app_routes.h"
#include "support/picture_contrast.h"
#include "support/test_support.h"
#include "translations/app_translations.h"

// One route window serves the whole run: the window, navigator and controller are made once in
// initTestCase. cleanup then clears the drawer hooks, the prompts and the theme after each test,
// but the data rows of one test still share the controller's state.
class TstAppScaffold : public QObject {
  Q_OBJECT

 private:
  // Built once by TestSupport::appRouteWindow and deleted in cleanupTestCase.
  QWidget* _window = nullptr;
  // Filled in by appRouteWindow; every helper reaches the current frame through it.
  Navigator* _navigator = nullptr;
  GlobalController* _controller = nullptr;
  // Records snackbars instead of showing them. It is the Prompts instance unless a test switches
  // to _prompts.
  FakePrompts _fake;
  // Real dialogs over the window, for the tests that need the About box on screen; cleanup closes
  // any that are left open.
  std::unique_ptr<WidgetPrompts> _prompts;
  // Holds the log file and the export copies, and is removed with the test object.
  QTemporaryDir _dir;
  LoggerOutput* _log = nullptr;

  // Null when the current page is not an AppScaffold.
  AppScaffold* _frame() const { return qobject_cast<AppScaffold*>(_navigator->currentPage()); }
  // Replaces the page only when the route differs, so a test can first build its page under a
  // fresh theme and then call this without the page being rebuilt. It waits the transition plus 50
  // ms, then until the frame is as wide as the window was made.
  void _show(const QString& route, int width, int height = 640) {
    _window->resize(width, height);
    if (_controller->currentRoute != route) _navigator->replace(route);
    QTest::qWait(Navigator::transitionMs + 50);  // the narrow page transition
    QVERIFY(_frame());
    QTRY_COMPARE(_frame()->width(), width);
  }
  void _save(const QString& name) {
    QTest::mouseMove(_window, QPoint(_window->width() / 2, _window->height() - 20));  // no hover marks
    QTest::qWait(350);  // let the drawer slide and the dialog settle
    QVERIFY(_window->grab().save(TestSupport::artifactPath(name)));
  }
  // Blue theme in the given brightness; cleanup sets light again after each test.
  void _theme(Brightness brightness) { ThemeApplier::apply(AppThemes::getThemeData(AppThemeName::blue, brightness)); }
  void _longPress(QWidget* widget) {
    QPointer<QWidget> target(widget);
    QTest::mousePress(widget, Qt::LeftButton);
    // Held 150 ms past the long-press time, so the press counts as long.
    QTest::qWait(TapLongPressMs + 150);
    // What the long press did may have removed the widget.
    if (target) QTest::mouseRelease(target, Qt::LeftButton);
  }
  // Used only by _longPress to time the hold.
  static constexpr int TapLongPressMs = 500;
  // The keys that press a focused button: Return, the keypad's Enter and Space.
  static void _keysThatPress() {
    QTest::addColumn<int>("key");
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("Enter") << int(Qt::Key_Enter);
    QTest::newRow("Space") << int(Qt::Key_Space);
  }
  // The title's text widget, found by its object name in the current frame.
  QWidget* _titleText() const { return _frame()->findChild<QWidget*>(QStringLiteral("appScaffoldTitleText")); }

 private Q_SLOTS:
  // Builds the app state once for the whole run: translations, a known profile, the controller in
  // the service registry, a two-line log in the temporary folder and the light theme, then the
  // window on the editor screen.
  void initTestCase() {
    QVERIFY(_dir.isValid());
    TestSupport::loadTranslations();
    GlobalController::resetStaticForTesting();
    auto profile = std::make_unique<AppProfile>();
    profile->appTitle = QStringLiteral("Kestrivane");
    profile->logoName = QStringLiteral("logo-512.png");
    profile->logoBwName = QStringLiteral("logo-512-bw.png");
    profile->changeLogName = QStringLiteral("changelog.md");
    profile->email = QStringLiteral("support@kestrivane.example");
    profile->appLegalese = QStringLiteral("\u00a9 2026 Kestrivane. All rights reserved.");
    GlobalController::setAppProfile(std::move(profile));
    _controller = ServiceRegistry::instance().put(std::make_unique<GlobalController>());
    // The About test reads its version and build lines from this.
    _controller->setPackageInfo({QStringLiteral("Kestrivane"), QStringLiteral("1.4.0"), QStringLiteral("140")});
    GlobalController::setLoggerOutput(std::make_unique<LoggerOutput>(_dir.filePath(QStringLiteral(".kestrivane.log"))));
    _log = GlobalController::loggerOutput();
    _log->initialize();
    // Two lines are written up front, so the export copies a log that is not empty.
    _log->output({QStringLiteral("[D] first line"), QStringLiteral("[E] second line")});
    _theme(Brightness::light);

    // Also sets _navigator.
    _window = TestSupport::appRouteWindow(_navigator, _controller);
    _prompts = std::make_unique<WidgetPrompts>(_window);
    // Snackbars go to the fake from here on; the window's real prompts exist but are not
    // installed.
    Prompts::setInstance(&_fake);
    _window->resize(1000, 640);
    _window->show();
    QVERIFY(QTest::qWaitForWindowExposed(_window));
    _navigator->replace(QStringLiteral("/editor"));
  }

  // Clears each global instance before deleting what it points at: the prompts before their widget
  // and the navigator before the window, then the controller and the static state.
  void cleanupTestCase() {
    Prompts::setInstance(nullptr);
    _prompts.reset();
    Navigator::setInstance(nullptr);
    delete _window;
    ServiceRegistry::instance().remove<GlobalController>();
    GlobalController::resetStaticForTesting();
  }

  // After each test, undoes what a test may leave behind: drawer hooks, the real prompts
  // installed, dialogs still open, and a theme other than light.
  void cleanup() {
    AppDrawer::setLeaveGuard({});
    AppDrawer::setEasterHandler({});
    Prompts::setInstance(&_fake);
    while (_prompts->openCount()) _prompts->closeTop();
    _theme(Brightness::light);
  }

  // The two widths on either side of the switch.
  void drawerIsPermanentOnlyAboveEightHundred_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("permanent");
    QTest::newRow("800") << 800 << false;
    QTest::newRow("801") << 801 << true;
  }
  void drawerIsPermanentOnlyAboveEightHundred() {
    QFETCH(int, width);
    QFETCH(bool, permanent);
    _show(QStringLiteral("/editor"), width);
    AppScaffold* frame = _frame();
    QCOMPARE(frame->isWide(), permanent);
    QVERIFY(frame->drawer());
    // Narrow, the drawer is a modal overlay, hidden until opened, with a button to open it. Wide,
    // it stands shown and there is no button.
    QCOMPARE(frame->drawer()->isModal(), !permanent);
    QCOMPARE(frame->drawer()->isVisible(), permanent);
    QCOMPARE(frame->drawerButton()->isVisible(), !permanent);
    QCOMPARE(frame->drawer()->background().alphaF(), permanent ? 1.0f : float(AppDrawer::modalOpacity));
    QCOMPARE(frame->drawer()->width(), AppDrawer::drawerWidth);
    // Widening the same frame switches it over.
    _window->resize(permanent ? 800 : 801, 640);
    // The window moved to the other side of 800 without replacing the page; the frame follows once
    // the resize is handled, hence QTRY.
    QTRY_COMPARE(frame->isWide(), !permanent);
  }

  // The rows run in this order on one controller: the second row turns developer mode on and the
  // third turns it back off, so reordering them changes what each row expects.
  void developerGestureNeedsExactlyThreeTaps_data() {
    QTest::addColumn<int>("taps");
    QTest::addColumn<QString>("snackbar");  // empty: nothing happens
    QTest::newRow("four taps") << 4 << QString();
    QTest::newRow("three taps: on") << 3 << QStringLiteral("DeveloperMode: true");
    QTest::newRow("three taps again: off") << 3 << QStringLiteral("DeveloperMode: false");
    QTest::newRow("no tap") << 0 << QString();
  }
  void developerGestureNeedsExactlyThreeTaps() {
    QFETCH(int, taps);
    QFETCH(QString, snackbar);
    _show(QStringLiteral("/editor"), 1000);
    const bool before = _controller->developerMode;
    const size_t shown = _fake.snackbars().size();
    QWidget* title = _titleText();
    QVERIFY(title);
    // Each click lands after a 60 ms delay, at a point inside the title text.
    for (int i = 0; i < taps; ++i) QTest::mouseClick(title, Qt::LeftButton, {}, QPoint(5, 5), 60);
    // The long press after the taps is what acts: after three taps it toggles the mode, and after
    // none or four nothing happens.
    _longPress(title);
    if (snackbar.isEmpty()) {
      QCOMPARE(_controller->developerMode, before);
      QCOMPARE(_fake.snackbars().size(), shown);
      return;
    }
    QCOMPARE(_controller->developerMode, !before);
    // The tap count is reset once the gesture has acted.
    QCOMPARE(_controller->developerTapCount, 0);
    QCOMPARE(_fake.snackbars().size(), shown + 1);
    QCOMPARE(_fake.snackbars().back().message, snackbar);
    QCOMPARE(_fake.snackbars().back().type, MiscHelperSnackbarTypes::info);
  }

  // At 800 the drawer is modal. Choosing the screen already shown only closes the drawer, so the
  // same frame stays with one page on the stack.
  void choosingTheShownScreenOnlyClosesTheDrawer() {
    _show(QStringLiteral("/editor"), 800);
    AppScaffold* frame = _frame();
    QTest::mouseClick(frame->drawerButton(), Qt::LeftButton);
    QVERIFY(frame->isDrawerOpen());
    QTRY_VERIFY(frame->drawer()->isVisible());
    AppDrawerEntry* editor = frame->drawer()->entry(QStringLiteral("/editor"));
    QVERIFY(editor->isSelected());
    QVERIFY(!frame->drawer()->entry(QStringLiteral("/settings"))->isSelected());
    // Pictured while the drawer is open, before the entry is chosen.
    _save(QStringLiteral("frame-narrow-drawer-open.png"));
    QTest::mouseClick(editor, Qt::LeftButton);
    QTRY_VERIFY(!frame->isDrawerOpen());
    QCOMPARE(_navigator->currentPage(), frame);
    QCOMPARE(_navigator->depth(), 1);
    QTRY_VERIFY(!frame->drawer()->isVisible());
  }

  // A keyboard user reaches a screen from the drawer with Return as with Space.
  void drawerEntriesGoWithReturnAndSpace_data() { _keysThatPress(); }
  void drawerEntriesGoWithReturnAndSpace() {
    QFETCH(int, key);
    _show(QStringLiteral("/editor"), 1000);
    AppDrawerEntry* remote = _frame()->drawer()->entry(QStringLiteral("/remote"));
    QVERIFY(remote);
    // A Tab focus reason, as a keyboard user would arrive.
    remote->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(remote->hasFocus());
    // The Enter row sends the keypad key, which is sent with KeypadModifier.
    QTest::keyClick(remote, Qt::Key(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    QTRY_COMPARE(_controller->currentRoute, QStringLiteral("/remote"));
    // Back to the editor, so the next row starts where this one did.
    _navigator->replace(QStringLiteral("/editor"));
  }

  // At 600 px the drawer button is a Tab stop; Space, Return or Enter opens the drawer, whose
  // current entry takes the keys; Tab goes round the drawer's entries only, Escape closes it back to
  // the button, and an entry leads to its screen with the keys there.
  void narrowDrawerIsUsedWithTheKeyboardAlone_data() { _keysThatPress(); }
  void narrowDrawerIsUsedWithTheKeyboardAlone() {
    QFETCH(int, key);
    const auto modifiers = key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier;
    _show(QStringLiteral("/editor"), 600);
    _window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(_window));
    AppScaffold* frame = _frame();
    QToolButton* button = frame->drawerButton();
    QVERIFY(button->isVisible());
    // Tab from wherever the keys are reaches it.
    if (!QApplication::focusWidget()) _window->setFocus();
    // Up to 60 Tab presses are allowed to reach the drawer button from wherever the focus started.
    for (int i = 0; i < 60 && QApplication::focusWidget() != button; ++i) {
      QWidget* now = QApplication::focusWidget();
      QTest::keyClick(now ? now : _window, Qt::Key_Tab);
    }
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(button));
    QTest::keyClick(button, Qt::Key(key), modifiers);
    QTRY_VERIFY(frame->isDrawerOpen() && frame->drawer()->isVisible());
    AppDrawerEntry* editor = frame->drawer()->entry(QStringLiteral("/editor"));
    // Opening the drawer puts the keys on the current screen's entry.
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(editor));
    QStringList visited;
    // Eight presses, each of which must land inside the open drawer; the entries met on the way
    // must include the four named below.
    for (int i = 0; i < 8; ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QWidget* now = QApplication::focusWidget();
      QVERIFY2(now && frame->drawer()->isAncestorOf(now), "Tab left the open drawer");
      if (auto* entry = qobject_cast<AppDrawerEntry*>(now)) visited << entry->text();
    }
    for (const char* name : {"Remote", "Settings", "About", "Editor"})
      QVERIFY2(visited.contains(QString::fromLatin1(name)), name);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTRY_VERIFY(!frame->isDrawerOpen());
    // Escape hands the keys back to the button that opened the drawer.
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(button));
    QTRY_VERIFY(!frame->drawer()->isVisible());

    QTest::keyClick(button, Qt::Key(key), modifiers);
    QTRY_VERIFY(frame->isDrawerOpen());
    // Tabs round the open drawer until the Settings entry has the keys.
    while (QApplication::focusWidget() != frame->drawer()->entry(QStringLiteral("/settings")))
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), modifiers);
    QTRY_COMPARE(_controller->currentRoute, QStringLiteral("/settings"));
    // The keys are on the new screen, not left behind on the one that went.
    QTRY_VERIFY(QApplication::focusWidget() && _navigator->currentPage()->isAncestorOf(QApplication::focusWidget()));
    _navigator->replace(QStringLiteral("/editor"));
  }

  // Tab walks every screen of the frame round once, wide and narrow: each stop is a control with a
  // name for a screen reader, none frames the whole page, and the narrow drawer button is one.
  void everyScreenIsWalkedThroughNamedControls_data() {
    QTest::addColumn<QString>("route");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("changed");
    for (const char* route : {"/editor", "/remote", "/settings"})
      for (int width : {600, 1000})
        QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(route).arg(width))) << route << width << false;
    // A value changed makes the rows at the top anew; Tab still reaches them first.
    for (int width : {600, 1000})
      QTest::newRow(qPrintable(QStringLiteral("/settings %1 after a change").arg(width))) << "/settings" << width << true;
  }
  void everyScreenIsWalkedThroughNamedControls() {
    QFETCH(QString, route);
    QFETCH(int, width);
    QFETCH(bool, changed);
    FocusRing::install();
    _show(route, width, 700);
    _window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(_window));
    QWidget* page = _navigator->currentPage();
    if (changed) {
      // The sync cursor row's object name is built from its settings key.
      QPointer<QWidget> toggled = page->findChild<QWidget*>(QStringLiteral("settingsRow-") + SettingsPage::syncCursorKey);
      QVERIFY(toggled);
      QAbstractButton* control = toggled->findChild<QAbstractButton*>();
      QVERIFY(control);
      control->setFocus(Qt::TabFocusReason);
      QTest::keyClick(control, Qt::Key_Space);
      // Changing the value rebuilds the rows, so the old row is gone or hidden once the change has
      // taken effect. Focus then goes to the page to start the walk afresh.
      QTRY_VERIFY(!toggled || !toggled->isVisible());
      page->setFocus();
    }
    QList<QWidget*> stops;
    QStringList faults;
    // From where the screen leaves the keys, the first Tab.
    if (!QApplication::focusWidget()) page->setFocus();
    // The walk starts from wherever the screen left focus, falling back to the page and then to
    // the window.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : _window, Qt::Key_Tab);
    QWidget* now = nullptr;
    // Stops once focus leaves the page, comes back to a stop already seen (one full round), or
    // after 200 stops.
    while ((now = QApplication::focusWidget()) && page->isAncestorOf(now) && !stops.contains(now) && stops.size() < 200) {
      stops << now;
      const QSize size = now->size();
      // A stop that covers more than half the page's area counts as framing the page.
      if (size.width() * size.height() > page->width() * page->height() / 2)
        faults << QStringLiteral("%1 frames most of the page").arg(QString::fromLatin1(now->metaObject()->className()));
      QAccessibleInterface* node = QAccessible::queryAccessibleInterface(now);
      if (!node || node->text(QAccessible::Name).trimmed().isEmpty())
        faults << QStringLiteral("%1 #%2 has no name").arg(QString::fromLatin1(now->metaObject()->className()), now->objectName());
      QTest::keyClick(now, Qt::Key_Tab);
    }
    QVERIFY(stops.size() > 2);
    // The drawer button is a stop only when the window is no wider than wideWidth.
    QCOMPARE(stops.contains(_frame()->drawerButton()), width <= AppScaffold::wideWidth);
    // Tab reads the screen as the eye does: from the title bar down, a row at a time.
    auto readingTop = [this](QWidget* stop) {
      for (QWidget* up = stop->parentWidget(); up && up != _window; up = up->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(up); area && area->widget() && area->widget()->isAncestorOf(stop))
          return area->mapTo(_window, QPoint()).y() + stop->mapTo(area->widget(), QPoint()).y();
      return stop->mapTo(_window, QPoint()).y();
    };
    // The wide window's drawer is a column of its own beside the page.
    stops.removeIf([this](QWidget* stop) { return _frame()->drawer()->isAncestorOf(stop); });
    // The walk began wherever focus was, so the ring of stops is turned to begin at the topmost
    // stop; the order round the ring is kept.
    const auto first = std::min_element(stops.begin(), stops.end(), [&](QWidget* a, QWidget* b) {
      return readingTop(a) < readingTop(b);
    });
    std::rotate(stops.begin(), first, stops.end());
    for (int i = 1; i < stops.size(); ++i) {
      QWidget* before = stops[i - 1];
      QWidget* after = stops[i];
      const int beforeMiddle = readingTop(before) + before->height() / 2;
      const int afterMiddle = readingTop(after) + after->height() / 2;
      // On one row when each one's middle lies within the other.
      const bool oneRow = std::abs(afterMiddle - beforeMiddle) < std::min(before->height(), after->height()) / 2;
      const bool backwards = oneRow ? after->mapTo(_window, QPoint()).x() < before->mapTo(_window, QPoint()).x()
                                    : afterMiddle < beforeMiddle;
      if (backwards)
        faults << QStringLiteral("%1 comes by Tab after %2, though it is read before it")
                      .arg(TestSupport::announced(after), TestSupport::announced(before));
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
    // The whole window is also checked for controls without names, not only the Tab stops.
    const QStringList unnamed = TestSupport::unnamedControls(_window);
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QStringLiteral("\n"))));
  }

  // The modal drawer lets the page show through, blurred: its entries, the selected one too, read
  // on what is really behind them, measured in the picture the window shows.
  void narrowDrawerEntriesReadOnWhatShowsThrough_data() {
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QString>("language");
    QTest::newRow("light") << false << "en_US";
    QTest::newRow("dark") << true << "en_US";
    QTest::newRow("dark, French") << true << "fr_FR";
  }
  void narrowDrawerEntriesReadOnWhatShowsThrough() {
    QFETCH(bool, dark);
    QFETCH(QString, language);
    // cleanup does not restore the language, so the test sets US English back itself at its end.
    AppTranslations::setCurrentLocale(QLocale(language));
    _theme(dark ? Brightness::dark : Brightness::light);
    _show(QStringLiteral("/editor"), 600);
    AppScaffold* frame = _frame();
    QTest::mouseClick(frame->drawerButton(), Qt::LeftButton);
    QTRY_VERIFY(frame->drawer()->isVisible());
    _save(QStringLiteral("frame-narrow-drawer-%1.png").arg(dark ? "dark" : "light"));
    const QImage shot = _window->grab().toImage();
    QVERIFY(frame->drawer()->entry(QStringLiteral("/editor"))->isSelected());
    QList<QPair<QString, QColor>> inks;
    for (AppDrawerEntry* entry : frame->drawer()->entries()) {
      if (!entry->isVisible()) continue;
      // The box is inset 8 px at the sides and 2 px at top and bottom. Within it, the icon is
      // measured from 10 to 38 px and the label from 50 px to the right edge.
      const QRect box(entry->mapTo(_window, QPoint(8, 2)), QSize(entry->width() - 16, entry->height() - 4));
      const QRect icon(box.left() + 10, box.top(), 28, box.height());
      const QRect label(box.left() + 50, box.top(), box.width() - 50, box.height());
      const double text = TestSupport::textContrast(shot, label), mark = TestSupport::textContrast(shot, icon);
      // 4.5:1 for the label's text and 3:1 for the icon.
      QVERIFY2(text >= 4.5, qPrintable(QStringLiteral("%1 text %2").arg(entry->text()).arg(text)));
      QVERIFY2(mark >= 3.0, qPrintable(QStringLiteral("%1 icon %2").arg(entry->text()).arg(mark)));
      // The entries not chosen all write in one colour, a long name over a lighter page too: the
      // core of their letters, the pixel farthest from what is around them.
      if (entry->isSelected()) continue;
      const QColor ground = TestSupport::groundOf(shot, label);
      // Starts from the ground, and any pixel with greater contrast against the ground replaces
      // the one kept.
      QColor core = ground;
      for (int y = label.top(); y <= label.bottom(); ++y)
        for (int x = label.left(); x <= label.right(); ++x)
          if (TestSupport::contrastRatio(shot.pixelColor(x, y), ground) > TestSupport::contrastRatio(core, ground))
            core = shot.pixelColor(x, y);
      inks << QPair<QString, QColor>(entry->text(), core);
    }
    // Each unselected entry's core must lie within a tolerance of 6 of the first entry's.
    for (const auto& [name, ink] : inks)
      QVERIFY2(TestSupport::near(ink.rgb(), inks.first().second.rgb(), 6),
               qPrintable(QStringLiteral("%1 writes in %2, %3 in %4")
                              .arg(name, ink.name(), inks.first().first, inks.first().second.name())));
    // Closed again, so the next test starts with the drawer shut.
    frame->closeDrawer();
    QTRY_VERIFY(!frame->drawer()->isVisible());
    AppTranslations::setCurrentLocale(QLocale(QStringLiteral("en_US")));
  }

  void unknownRouteIsReportedAndTheScreenStays() {
    _show(QStringLiteral("/editor"), 1000);
    QWidget* page = _navigator->currentPage();
    // Waits for the navigation task to finish before checking what it reported.
    QCoro::waitFor(AppDrawer::navigateTo(_frame()->drawer(), QStringLiteral("/nowhere")));
    QCOMPARE(_fake.snackbars().back().message, QStringLiteral("Cannot find route named: /nowhere"));
    QCOMPARE(_fake.snackbars().back().type, MiscHelperSnackbarTypes::error);
    QCOMPARE(_navigator->currentPage(), page);
  }

  void leaveGuardDecidesBeforeTheScreenIsReplaced() {
    _show(QStringLiteral("/editor"), 1000);
    QStringList asked;
    bool allow = false;
    // The guard gets the route being left and answers after a 10 ms wait. allow is read when the
    // guard answers, not when it is asked.
    AppDrawer::setLeaveGuard([&](const QString& from) -> QCoro::Task<bool> {
      asked << from;
      co_await delay(10);  // as a question would
      co_return allow;
    });
    QTest::mouseClick(_frame()->drawer()->entry(QStringLiteral("/settings")), Qt::LeftButton);
    QTRY_COMPARE(asked.size(), 1);
    // Well past the guard's 10 ms, so a refused move would have happened by now if it were going
    // to.
    QTest::qWait(50);
    QCOMPARE(_controller->currentRoute, QStringLiteral("/editor"));
    allow = true;
    QTest::mouseClick(_frame()->drawer()->entry(QStringLiteral("/settings")), Qt::LeftButton);
    QTRY_COMPARE(_controller->currentRoute, QStringLiteral("/settings"));
    QCOMPARE(asked, QStringList({"/editor", "/editor"}));
    // Pushing keeps the screen below: nothing to guard.
    allow = false;
    // With no drawer and push set, the screen is stacked on top. The guard is not asked, as the
    // unchanged count shows.
    QCoro::waitFor(AppDrawer::navigateTo(nullptr, QStringLiteral("/settings/voiceScroll"), true));
    QCOMPARE(_controller->currentRoute, QStringLiteral("/settings/voiceScroll"));
    QCOMPARE(asked.size(), 2);
    QCOMPARE(_navigator->depth(), 2);
    // A pushed screen's frame has neither a drawer nor a drawer button.
    QVERIFY(!_frame()->drawer());
    QVERIFY(!_frame()->drawerButton());
    // The screen above leads back with its own button; the frame adds no second one.
    QVERIFY(!_frame()->backButton());
    auto* back = _frame()->findChild<QPushButton*>(QStringLiteral("voiceScrollBack"));
    QVERIFY(back);
    QTRY_VERIFY(back->isVisible());
    QTest::mouseClick(back, Qt::LeftButton);
    QTRY_COMPARE(_controller->currentRoute, QStringLiteral("/settings"));
  }

  // The rows cover brackets and punctuation dropped, a hyphen kept inside a word, digits and
  // underscore kept, repeated and outer blanks, lower case made upper, and a letter outside the
  // basic plane kept whole as one initial.
  void initials_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("initials");
    QTest::newRow("empty") << "" << "";
    QTest::newRow("two words") << "ada lovelace" << "AL";
    QTest::newRow("brackets") << "[Anonymous]" << "A";
    QTest::newRow("hyphenated first name") << "Jean-Luc Picard" << "JP";
    QTest::newRow("three words") << "Mary Ann Evans" << "MAE";
    QTest::newRow("accents and marks") << QString::fromUtf8("\u00e9lodie \u00c5se") << QString::fromUtf8("\u00c9\u00c5");
    QTest::newRow("digits and underscore") << "3d _printer" << "3_";
    QTest::newRow("double blank") << "Anna  Berg" << "AB";
    QTest::newRow("leading and trailing blank") << " Anna Berg " << "AB";
    QTest::newRow("nothing left") << "!!! ???" << "";
    QTest::newRow("other scripts") << QString::fromUtf8("\u0430\u043d\u043d\u0430 \u674e") << QString::fromUtf8("\u0410\u674e");
    QTest::newRow("outside the basic plane") << QString::fromUtf8("\U0001D400da") << QString::fromUtf8("\U0001D400");
  }
  void initials() {
    QFETCH(QString, name);
    QFETCH(QString, initials);
    QCOMPARE(AppDrawerHeader::_getInitials(name), initials);
  }

  void framePictures_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("dark");
    QTest::newRow("wide light") << "frame-wide-light.png" << 1100 << false;
    QTest::newRow("wide dark") << "frame-wide-dark.png" << 1100 << true;
    QTest::newRow("narrow light") << "frame-narrow-light.png" << 640 << false;
  }
  void framePictures() {
    QFETCH(QString, file);
    QFETCH(int, width);
    QFETCH(bool, dark);
    _theme(dark ? Brightness::dark : Brightness::light);
    // Replaced here so the page is built in the theme just applied; _show then finds the route
    // current and does not replace it again.
    _navigator->replace(QStringLiteral("/remote"));  // built in the applied theme
    _show(QStringLiteral("/remote"), width, 700);
    // Shown only on the wide rows, above 800.
    QCOMPARE(_frame()->drawer()->isVisible(), width > 800);
    QVERIFY(_frame()->drawer()->entry(QStringLiteral("/remote"))->isSelected());
    _save(file);
  }

  // The bar's title reads on the bar in every theme and both modes, and so does a text drawn on the
  // page's gradient in the title colour at its top and at its bottom.
  void titleReadsInEveryTheme_data() {
    // The theme travels as an int and is cast back to AppThemeName.
    QTest::addColumn<int>("themeIndex");
    QTest::addColumn<bool>("dark");
    for (bool dark : {false, true})
      for (AppThemeName name : allAppThemeNames())
        QTest::newRow(qPrintable(appThemeNameToString(name) + (dark ? QStringLiteral(" dark") : QStringLiteral(" light"))))
            << int(name) << dark;
  }
  void titleReadsInEveryTheme() {
    QFETCH(int, themeIndex);
    QFETCH(bool, dark);
    const AppThemeData theme = AppThemes::getThemeData(AppThemeName(themeIndex), dark ? Brightness::dark : Brightness::light);
    ThemeApplier::apply(theme);
    _navigator->replace(QStringLiteral("/remote"));  // built in the applied theme
    _show(QStringLiteral("/remote"), 1000, 640);
    QWidget* title = _titleText();
    QVERIFY(title);
    const QImage shot = _window->grab().toImage();
    const QRect area(title->mapTo(_window, QPoint(0, 0)), title->size());
    const double contrast = TestSupport::textContrast(shot, area);
    QVERIFY2(contrast >= 4.5, qPrintable(QStringLiteral("title %1:1").arg(contrast)));
    // More than 40 pixels must reach 4.5:1 against the ground, so the box really holds drawn text.
    QVERIFY(TestSupport::inkedPixels(shot, area, 4.5) > 40);
    // Text in the primary text colour must read at 4.5:1 on both ends of the light page gradient.
    if (!dark) {
      const auto [top, bottom] = ReadableColors::pageGradient(theme);
      for (const QColor& ground : {top, bottom})
        QVERIFY2(TestSupport::contrastRatio(ground, AppThemes::getPrimaryTextColor(theme)) >= 4.5, qPrintable(ground.name()));
    }
  }

  // A screen's close (×) among the bar's actions, as the voice-scroll screen has on a narrow window,
  // stands apart from the window's buttons.
  void screenActionsStandApartFromTheWindowButtons() {
    // A frame built on its own, outside the route window, with a close button among its actions.
    auto* close = new QToolButton;
    close->setAutoRaise(true);
    close->setIconSize(QSize(24, 24));
    close->setIcon(MaterialIcons::pixmap(QStringLiteral("close"), 24, AppThemes::getPrimaryTextColor()));
    AppScaffoldOptions options;
    options.hideDrawer = true;
    options.titleAlignment = Qt::AlignCenter;
    options.titleWidget = AppScaffold::titleText(QStringLiteral("Voice Scroll Settings"));
    options.actions = {close};
    AppScaffold frame(std::move(options));
    frame.resize(760, 300);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    AppWindowButton* minimize = frame.barTitle()->windowButton(0);
    QVERIFY(minimize && frame.barTitle()->separator() && frame.barTitle()->separator()->isVisible());
    // Measured from the close button's right edge to the minimize button's left edge.
    const int gap = minimize->mapTo(&frame, QPoint(0, 0)).x() - close->mapTo(&frame, QPoint(close->width(), 0)).x();
    // The separator's width is the least gap allowed.
    QVERIFY2(gap >= AppBarTitle::separatorWidth, qPrintable(QString::number(gap)));
    QVERIFY(frame.grab().save(TestSupport::artifactPath(QStringLiteral("frame-screen-close-760.png"))));
    // A wide screen hides its close there, and the rule goes with it.
    close->hide();
    QVERIFY(!frame.barTitle()->separator()->isVisible());
    close->show();
    QVERIFY(frame.barTitle()->separator()->isVisible());
  }

  void aboutBoxShowsTheBuildAndHidesTheBuiltInDocument() {
    // Real dialogs, so the box's labels and buttons can be found and clicked.
    Prompts::setInstance(_prompts.get());
    _show(QStringLiteral("/settings"), 1000);
    int easter = 0;
    // Counts calls, so the gesture's result can be checked.
    AppDrawer::setEasterHandler([&] { ++easter; });
    QTest::mouseClick(_frame()->drawer()->findChild<AppDrawerEntry*>(QStringLiteral("drawerAbout")), Qt::LeftButton);
    QTRY_VERIFY(_prompts->topPanel());
    QWidget* panel = _prompts->topPanel();
    auto text = [panel](const char* name) {
      // A missing label reads <missing>, so the comparison shows what was not found.
      auto* label = panel->findChild<QLabel*>(QString::fromLatin1(name));
      return label ? label->text() : QStringLiteral("<missing>");
    };
    QCOMPARE(text("aboutName"), QStringLiteral("Kestrivane"));
    QCOMPARE(text("aboutVersion"), QStringLiteral("Version: 1.4.0"));
    QCOMPARE(text("aboutBuild"), QStringLiteral("Build: 140"));
    QCOMPARE(text("aboutEmailLabel"), QStringLiteral("Email us at: "));
    QCOMPARE(text("aboutEmail"), QStringLiteral("support@kestrivane.example"));
    QVERIFY(!panel->findChild<QLabel*>(QStringLiteral("aboutLogo"))->pixmap().isNull());
    QStringList buttons;
    for (auto* button : panel->findChildren<QPushButton*>()) buttons << button->text();
    // In this order, compared with the translated texts.
    QCOMPARE(buttons, QStringList({tr_("aboutViewChangeLog"), tr_("aboutExportLog"), tr_("dialogClose")}));
    _save(QStringLiteral("about.png"));

    // Two taps are not enough; a third and a long press close the box and open the editor first.
    auto* build = panel->findChild<QLabel*>(QStringLiteral("aboutBuild"));
    for (int i = 0; i < 2; ++i) QTest::mouseClick(build, Qt::LeftButton, {}, QPoint(5, 5), 60);
    _longPress(build);
    // Still open: two taps and a long press did nothing.
    QCOMPARE(_prompts->openCount(), 1);
    QTest::mouseClick(build, Qt::LeftButton, {}, QPoint(5, 5), 60);
    _longPress(build);
    QTRY_COMPARE(_prompts->openCount(), 0);
    // Right after the box closes, the route has not yet changed; the editor opens afterwards.
    QCOMPARE(_controller->currentRoute, QStringLiteral("/settings"));
    QTRY_COMPARE(_controller->currentRoute, QStringLiteral("/editor"));
    QCOMPARE(easter, 1);
  }

  void aboutBoxLeavesOutTheAddressLineWithoutAnAddress() {
    // A build made without a contact address.
    auto& profile = const_cast<AppProfile&>(GlobalController::appProfile());
    // The profile is read when the box is built, so the address is cleared only around
    // construction and put back at once for later tests.
    const QString configured = std::exchange(profile.email, QString());
    AboutDialog box(nullptr);
    profile.email = configured;
    QVERIFY(!box.findChild<QLabel*>(QStringLiteral("aboutEmailLabel")));
    QVERIFY(!box.findChild<QLabel*>(QStringLiteral("aboutEmail")));
    QVERIFY(box.findChild<QLabel*>(QStringLiteral("aboutBuild")));
  }

  void changeLogFollowsTheAboutBox() {
    Prompts::setInstance(_prompts.get());
    _show(QStringLiteral("/editor"), 1000);
    QTest::mouseClick(_frame()->drawer()->findChild<AppDrawerEntry*>(QStringLiteral("drawerAbout")), Qt::LeftButton);
    QTRY_VERIFY(_prompts->topPanel());
    QPushButton* view = nullptr;
    for (auto* button : _prompts->topPanel()->findChildren<QPushButton*>())
      if (button->text() == tr_("aboutViewChangeLog")) view = button;
    QVERIFY(view);
    // Timed from the click, to check that the change log waits at least changeLogDelayMs.
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(view, Qt::LeftButton);
    // The About box closes first; the change log then opens in a new panel within 3 seconds.
    QTRY_COMPARE(_prompts->openCount(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(_prompts->topPanel() && _prompts->topPanel()->findChild<QLabel*>(QStringLiteral("changeLog")), 3000);
    QVERIFY(clock.elapsed() >= AboutDialog::changeLogDelayMs);
    QVERIFY(!_prompts->topPanel()->findChild<QLabel*>(QStringLiteral("changeLog"))->text().isEmpty());
    _save(QStringLiteral("about-change-log.png"));
  }

  void logExportWritesTheWholeLogOrSaysItFailed() {
    // Answers with the path given to answer() and records each request it gets.
    FakeFilePicker picker;
    FilePicker::setInstance(&picker);
    const QString target = _dir.filePath(QStringLiteral("copy.log"));
    picker.answer(target);
    QCoro::waitFor(_log->exportLog());
    // The request offers a .log name, only the log extension and the translated title.
    QCOMPARE(picker.requests().back().save.suggestedName, QStringLiteral("Kestrivane.log"));
    QCOMPARE(picker.requests().back().save.extensions, QStringList{QStringLiteral("log")});
    QCOMPARE(picker.requests().back().save.title, tr_("logExportFileTitle"));
    QFile copy(target), original(_log->path());
    QVERIFY(copy.open(QIODevice::ReadOnly) && original.open(QIODevice::ReadOnly));
    // The copy holds the log byte for byte.
    QCOMPARE(copy.readAll(), original.readAll());
    QCOMPARE(_fake.snackbars().back().message, tr_("fileDialogInfoSaved", {QStringLiteral("copy.log")}));
    QCOMPARE(_fake.snackbars().back().type, MiscHelperSnackbarTypes::info);

    // A folder that does not exist: the error snackbar carries the system's reason.
    picker.answer(_dir.filePath(QStringLiteral("no/such/folder/copy.log")));
    QCoro::waitFor(_log->exportLog());
    QCOMPARE(_fake.snackbars().back().message, tr_("fileDialogErrorSaveBecause", {QStringLiteral("No such file or directory")}));
    QCOMPARE(_fake.snackbars().back().type, MiscHelperSnackbarTypes::error);

    // Cancelled: nothing written, nothing said.
    const auto said = _fake.snackbars().size();
    // No path, as when the user cancels.
    picker.answer(std::nullopt);
    QCoro::waitFor(_log->exportLog());
    QCOMPARE(_fake.snackbars().size(), said);

    // The About box's button asks where to save.
    const auto asked = picker.requests().size();
    Prompts::setInstance(_prompts.get());
    _show(QStringLiteral("/editor"), 1000);
    QTest::mouseClick(_frame()->drawer()->findChild<AppDrawerEntry*>(QStringLiteral("drawerAbout")), Qt::LeftButton);
    QTRY_VERIFY(_prompts->topPanel());
    for (auto* button : _prompts->topPanel()->findChildren<QPushButton*>())
      if (button->text() == tr_("aboutExportLog")) QTest::mouseClick(button, Qt::LeftButton);
    QTRY_COMPARE(picker.requests().size(), asked + 1);
    QCOMPARE(_prompts->openCount(), 1);  // the box stays open
    // Clears the picker instance before the local fake goes out of scope.
    FilePicker::setInstance(nullptr);
  }
};

QTEST_MAIN(TstAppScaffold)
#include "tst_app_scaffold.moc"
