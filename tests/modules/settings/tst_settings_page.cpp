// The settings screen on its route in a real window, used as a person would: clicks on its
// switches and menus, the real store in a temporary folder, the real prompts and translations.
#include <QAbstractItemView>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QSignalSpy>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>
#include "core/async.h"
#include "core/key_value_store.h"
#include "core/navigator.h"
#include "core/service_registry.h"
#include "core/utils/app_fonts.h"
#include "core/utils/theme_applier.h"
#include "core/values/app_themes.h"
#include "core/widget_prompts.h"
#include "core/widgets/bottom_sheet.h"
#include "core/widgets/line_limited_label.h"
#include "core/widgets/snackbar.h"
#include "core/window_manager.h"
#include "globals/controllers/app_logger.h"
#include "globals/controllers/app_profile.h"
#include "globals/controllers/global_controller.h"
#include "globals/widgets/app_drawer.h"
#include "globals/widgets/app_drawer_entry.h"
#include "globals/widgets/app_elided_label.h"
#include "globals/widgets/app_scaffold.h"
#include "globals/widgets/app_switch.h"
#include "globals/widgets/popup_menu_button.h"
#include "globals/widgets/settings_content.h"
#include "globals/widgets/settings_header.h"
#include "globals/widgets/settings_row.h"
#include "core/widgets/prompt_dialog.h"
#include "globals/widgets/stop_slider.h"
#include "modules/settings/settings_page.h"
#include "modules/settings/widgets/action_assignment_chip.h"
#include "modules/settings/widgets/action_assignment_content.h"
#include "modules/settings/widgets/menu_icon_button.h"
#include "routes/app_pages.h"
#include "support/app_routes.h"
#include "support/accessible_walk.h"
#include "core/utils/focus_ring.h"
#include "support/picture_contrast.h"
#include "support/test_support.h"
#include "translations/app_translations.h"

namespace {
const QStringList mainRows{"Language",       "themeColor", "themeMode", "actionAssignment", "hideScrollingControlsWhenMinimized",
                           "syncEditorCursorWithPrompter", "fullScreenMode"};
}

// The keys of the General rows that every profile shows, in screen order; the remote and voice
// rows below add their own keys after these, and the lists are compared with order, so a row moved
// on screen must be moved here too.
class TstSettingsPage : public QObject {
  Q_OBJECT

  QTemporaryDir _dir;
  // The test class shares one window, navigator, store and prompt host across all test functions,
  // all made once in initTestCase; each test starts again through _open, which resets the settings
  // and builds the route anew. The store is owned here, while the controller only gets its raw
  // pointer in _setStatics, so it must outlive every use through the statics.
  std::unique_ptr<KeyValueStore> _store;
  // Made by TestSupport::appRouteWindow and deleted by hand in cleanupTestCase, after the
  // singletons that point into it are detached.
  QWidget* _window = nullptr;
  // Null until appRouteWindow fills it in initTestCase; every test reaches the current page and
  // route through it.
  Navigator* _navigator = nullptr;
  // Installed as the Prompts instance; it is uninstalled before it is destroyed, and both happen
  // before the window it was made on is deleted.
  std::unique_ptr<WidgetPrompts> _prompts;
  // Owned by the ServiceRegistry, which hands back a raw pointer; it becomes dangling once the
  // registry is cleared in cleanupTestCase.
  GlobalController* _global = nullptr;

  // The navigator's current page is a frame around the screen, so the SettingsPage is looked up
  // among its descendants; null when there is no page or the current route holds no settings
  // screen. Callers look it up again after each change, because a rebuild replaces it.
  SettingsPage* _page() const {
    return _navigator->currentPage() ? _navigator->currentPage()->findChild<SettingsPage*>() : nullptr;
  }
  // A fresh installation in the given profile, on the settings route.
  SettingsPage* _open(ProfileModes mode) {
    // The statics go first so the profile is in place before the screen is built from it.
    _setStatics(mode);
    // Default settings in memory, so what an earlier test chose does not show; the store keeps
    // whatever was written to it before.
    _global->appSettings = AppSettings{};
    // English again, since a test may end in French.
    AppTranslations::setCurrentLocale(QLocale(QStringLiteral("en_US")));
    // The default theme again, undoing an earlier test's colour or dark mode.
    ThemeApplier::apply(AppThemes::getThemeData());
    // Going to another route and back makes the navigator build a new settings screen from the
    // state just reset, instead of keeping the old one.
    _navigator->replace(QStringLiteral("/editor"));
    _navigator->replace(QStringLiteral("/settings"));
    // The page transition must end before its widgets are clicked; 50 ms more covers the last
    // frame.
    QTest::qWait(Navigator::transitionMs + 50);
    return _page();
  }
  // The profile is set once per run: everything set beside it is set again.
  void _setStatics(ProfileModes mode) {
    // The reset is what allows a second setAppProfile: without it the profile of the first run
    // would stay.
    GlobalController::resetStaticForTesting();
    auto profile = std::make_unique<AppProfile>();
    profile->profileMode = mode;
    profile->appTitle = QStringLiteral("Kestrivane");
    GlobalController::setAppProfile(std::move(profile));
    // The log goes to the temporary folder; the output is initialised before the logger that
    // writes to it is made.
    GlobalController::setLoggerOutput(std::make_unique<LoggerOutput>(_dir.filePath(QStringLiteral("test.log"))));
    GlobalController::loggerOutput()->initialize();
    GlobalController::setAppLogger(std::make_unique<AppLogger>(LoggerFilter{}, LoggerPrinter{}, GlobalController::loggerOutput()));
    // Only the raw pointer is given, so the controller saves into the same store _stored reads.
    GlobalController::setSettingsStore(_store.get());
    // As the application does: a theme change restyles every screen.
    GlobalController::setThemeApplier([](const QString& themeName, bool dark) {
      // An unknown theme name falls back to blue, and the flag chooses the brightness.
      ThemeApplier::apply(AppThemes::getThemeData(appThemeNameFromString(themeName).value_or(AppThemeName::blue),
                                                  dark ? Brightness::dark : Brightness::light));
    });
  }
  // The settings are kept as one JSON text under the "appSettings" key, so the stored string is
  // parsed a second time. Nothing saved yet gives an empty object, where contains() is false for
  // any key.
  Json _stored() const {
    const auto text = _store->read(QStringLiteral("appSettings"));
    return text ? parseJson(fromStd(text->get<std::string>())) : Json::object();
  }
  // Returns false when there is no menu, when it never shows, or when no entry carries the value;
  // callers wrap it in QVERIFY, so any of these fails the test.
  bool _chooseIn(QMenu* menu, const QString& value) {
    if (!menu || !QTest::qWaitForWindowExposed(menu)) return false;
    for (QAction* action : menu->actions())
      if (action->data().toString() == value) {
        // Clicked at the centre of the entry, so the menu's own mouse path triggers it as it would
        // for a user.
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
        return true;
      }
    return false;
  }
  // The entries' data values in menu order; empty for a null menu.
  QStringList _menuValues(QMenu* menu) const {
    QStringList values;
    if (menu)
      for (QAction* action : menu->actions()) values << action->data().toString();
    return values;
  }
  // Opens a row's menu with a click and chooses an entry; the screen is built again afterwards.
  void _choose(const QString& key, const QString& value) {
    SettingsPage* page = _page();
    QVERIFY(page);
    // The General rows hold either a drop-down (PopupMenuButton, as Language and fullScreenMode)
    // or an icon button with a menu (as the theme rows), so the drop-down is tried first and the
    // icon button after it.
    if (auto* box = page->control<PopupMenuButton>(key)) {
      QTest::mouseClick(box, Qt::LeftButton);
      QVERIFY(_chooseIn(box->menu(), value));
    } else {
      auto* button = page->control<MenuIconButton>(key);
      QVERIFY2(button, qPrintable(key));
      QTest::mouseClick(button, Qt::LeftButton);
      QVERIFY(_chooseIn(button->menu(), value));
    }
    // A choice rebuilds the rows, and the short wait lets that start before the caller looks
    // anything up.
    QTest::qWait(50);
  }
  void _click(const QString& key) {
    QVERIFY(_page());
    // The row's control is looked up as a button; the switches are clicked through this too.
    auto* control = _page()->control<QAbstractButton>(key);
    QVERIFY2(control, qPrintable(key));
    QTest::mouseClick(control, Qt::LeftButton);
  }
  // Every text the screen shows: the frame's title, the headers, the labels and the button texts.
  QStringList _texts() const {
    QStringList out;
    QWidget* frame = _navigator->currentPage();
    // The title is found by its object name in the frame, since it is part of the scaffold and not
    // of the page.
    if (auto* title = frame->findChild<AppElidedLabel*>(QStringLiteral("appScaffoldTitleText"))) out << title->text();
    for (SettingsHeader* header : _page()->findChildren<SettingsHeader*>()) out << header->title();
    for (SettingsRow* row : _page()->findChildren<SettingsRow*>()) out << row->label();
    for (QPushButton* button : _page()->findChildren<QPushButton*>())
      if (!button->text().isEmpty()) out << button->text();
    // The form's drop-downs show values (fonts, sizes, icons), not texts; the General ones show texts.
    for (const QString& key : _page()->rowKeys())
      if (auto* box = _page()->control<PopupMenuButton>(key)) out << box->shownText();
    // A text shown twice counts once; the first-seen order is kept, so two calls on the same
    // screen give equal lists.
    out.removeDuplicates();
    return out;
  }
  // Renders the icon at 24 by 24 and keeps the colour of the last fully opaque pixel, scanning row
  // by row, so half-transparent edge pixels are ignored. With no opaque pixel the result is an
  // invalid QColor.
  static QColor _inkOf(const QIcon& icon) {
    const QImage image = icon.pixmap(24, 24).toImage();
    QColor ink;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (image.pixelColor(x, y).alpha() == 255) ink = image.pixelColor(x, y);
    return ink;
  }

 private Q_SLOTS:
  void initTestCase() {
    // The store, the log and the artefacts all live in this folder; without it nothing can run.
    QVERIFY(_dir.isValid());
    TestSupport::loadTranslations();
    AppFonts::registerAll();
    // The database file is made inside the temporary folder and loaded before the controller that
    // saves into it exists.
    _store = std::make_unique<KeyValueStore>(_dir.path(), QStringLiteral(".kestrivane.db"));
    _store->load();
    // The statics are set before the GlobalController is made, so the controller finds a profile,
    // a logger and a store when it is built.
    _setStatics(ProfileModes::main);
    _global = ServiceRegistry::instance().put(std::make_unique<GlobalController>());

    // The window carries the app's routes; the navigator comes back through the first argument.
    _window = TestSupport::appRouteWindow(_navigator, _global);
    _prompts = std::make_unique<WidgetPrompts>(_window);
    // From here on every prompt (snackbars, sheets, dialogs) opens over this window and is counted
    // by _prompts.
    Prompts::setInstance(_prompts.get());
    // The size every test expects; cleanup brings it back after pictures narrows the window.
    _window->resize(1000, 760);
    _window->show();
    QVERIFY(QTest::qWaitForWindowExposed(_window));
  }

  void cleanupTestCase() {
    // Teardown runs in the reverse order of setup: prompts, navigator and window manager are
    // detached before the window they point into is deleted, then the controller goes with the
    // registry.
    Prompts::setInstance(nullptr);
    _prompts.reset();
    Navigator::setInstance(nullptr);
    WindowManager::instance().attach(nullptr);
    delete _window;
    ServiceRegistry::instance().clear();
    GlobalController::resetStaticForTesting();
    // The current locale is cleared so no forced locale outlives the run.
    AppTranslations::setCurrentLocale(std::nullopt);
  }

  // Runs after every test function and every data row: it closes whatever dialog, sheet or
  // snackbar was left open, so openCount starts at zero, and restores the size.
  void cleanup() {
    while (_prompts->openCount() > 0) _prompts->closeTop();
    _window->resize(1000, 760);
    QTest::qWait(20);
  }

  void eachProfileHasItsGeneralRows_data() {
    QTest::addColumn<ProfileModes>("mode");
    QTest::addColumn<QStringList>("rows");
    QTest::newRow("main") << ProfileModes::main << mainRows;
    // The remote profile adds its two override switches after the shared rows.
    QTest::newRow("remote") << ProfileModes::remote
                            << mainRows + QStringList{"overridePrompterDisplay", "overridePrompterControl"};
    // The voice profile adds its voice scroll row after the shared rows.
    QTest::newRow("voice") << ProfileModes::voice << mainRows + QStringList{"voiceScroll"};
  }
  void eachProfileHasItsGeneralRows() {
    QFETCH(ProfileModes, mode);
    QFETCH(QStringList, rows);
    SettingsPage* page = _open(mode);
    QVERIFY(page);
    QCOMPARE(_navigator->currentRoute(), QStringLiteral("/settings"));
    // The keys are compared in order, so this also checks where the extra rows sit.
    QCOMPARE(page->rowKeys(), rows);
    QCOMPARE(page->generalHeader()->title(), QStringLiteral("General"));
    QCOMPARE(page->row(QStringLiteral("Language"))->label(), QStringLiteral("Language"));
    QCOMPARE(page->row(QStringLiteral("fullScreenMode"))->label(), QStringLiteral("Full Screen Mode"));
    // The form under the General section is built from the controller's current properties.
    QCOMPARE(page->form()->properties(), _global->appSettings.properties);
  }

  void aSwitchOfAFreshInstallationIsOffAndSavesTrue_data() {
    QTest::addColumn<QString>("key");
    // The keys come from the page's own constants, so a renamed setting is renamed here too.
    QTest::newRow("hide handles") << SettingsPage::hideScrollingKey;
    QTest::newRow("sync cursor") << SettingsPage::syncCursorKey;
  }
  void aSwitchOfAFreshInstallationIsOffAndSavesTrue() {
    QFETCH(QString, key);
    _open(ProfileModes::main);
    // A fresh installation has no stored value, and the switch shows off.
    QVERIFY(!_page()->control<AppSwitch>(key)->isChecked());
    _click(key);
    // Saving is asynchronous, so the test waits for the key to reach the store.
    QTRY_VERIFY(_stored().contains(toStd(key)));
    // The click stores true itself, not a missing value.
    QCOMPARE(_stored()[toStd(key)], Json(true));
    // The screen was built again from the saved settings.
    QTRY_VERIFY(_page()->control<AppSwitch>(key) && _page()->control<AppSwitch>(key)->isChecked());
    // The control is looked up again, since the first click rebuilt it; the second click stores
    // false rather than removing the key.
    _click(key);
    QTRY_COMPARE(_stored()[toStd(key)], Json(false));
  }

  // A documents folder that cannot be written: the change says so and stays, on screen and in the
  // store, until a write the disk takes (at the latest the one at quit).
  void aChangeThatCannotBeWrittenShowsTheErrorAndIsKept() {
    const QString key = SettingsPage::syncCursorKey;
    _open(ProfileModes::main);
    // The spy records the store's signal for a write the disk refused.
    QSignalSpy failed(_store.get(), &KeyValueStore::writeFailed);
    {
      // The folder is read-only only while this object lives; holds() tells whether that really
      // took effect, and the test cannot go on without it.
      TestSupport::ReadOnlyFolder readOnly(_dir.path());
      QVERIFY(readOnly.holds());
      _click(key);
      // Up to five seconds for the refused write to be reported.
      QVERIFY(failed.wait(5000));
      QTRY_VERIFY(_prompts->currentSnackbar());
      QStringList texts;
      // The snackbar's non-empty labels in order: its title, then the message that names the
      // folder.
      for (QLabel* label : _prompts->currentSnackbar()->findChildren<QLabel*>())
        if (!label->text().isEmpty()) texts << label->text();
      QCOMPARE(texts, QStringList({QStringLiteral("Error"),
                                   "The settings could not be saved in " + _dir.path() +
                                       ": check that the folder can be written to and that the disk is not full"}));
      // The change is not rolled back: the rebuilt switch, the controller and the store's contents
      // all keep true.
      QTRY_VERIFY(_page()->control<AppSwitch>(key) && _page()->control<AppSwitch>(key)->isChecked());
      QCOMPARE(_global->appSettings.syncEditorCursorWithPrompter, std::optional<bool>(true));
      QCOMPARE(_stored()[toStd(key)], Json(true));
    }
    // The folder can be written again once the scope ends, so the kept change is written out now.
    _store->flushPending();
    // The main file is itself JSON, with the settings as a text inside it, hence the nested parse.
    const Json onDisk = parseJson(QString::fromUtf8(TestSupport::readFile(_store->mainPath())));
    QCOMPARE(parseJson(fromStd(onDisk["appSettings"].get<std::string>()))[toStd(key)], Json(true));
    // Snackbars are dismissed one at a time, each waited out, so the next becomes current; the
    // loop ends when none is left.
    while (Snackbar* bar = _prompts->currentSnackbar()) {
      bar->dismiss();
      QTRY_VERIFY(_prompts->currentSnackbar() != bar);
    }
  }

  void remoteOverridesShowTheirSectionAtOnce() {
    // In the remote profile the display rows come only with the display override.
    SettingsPage* page = _open(ProfileModes::remote);
    QStringList sections;
    for (SettingsHeader* header : page->form()->sectionHeaders()) sections << header->title();
    QVERIFY2(!sections.contains(QStringLiteral("Editor Display")), qPrintable(sections.join(',')));
    // Both overrides off: only the two notices.
    QList<SettingsRow*> rows = page->form()->rows();
    QCOMPARE(rows.size(), 2);
    // With both overrides off, the form holds only two label rows, the notices.
    QVERIFY(rows[0]->isLabelOnly() && rows[1]->isLabelOnly());

    _click(SettingsPage::overrideDisplayKey);
    // Turning on the display override puts its 17 rows before the control notice, 18 rows in all.
    QTRY_COMPARE(page->form()->rows().size(), 18);  // the 17 display rows, then the control notice
    QVERIFY(page->form()->rows().last()->isLabelOnly());
    QVERIFY(!page->form()->rows().first()->isLabelOnly());
    QCOMPARE(_stored()["overridePrompterDisplay"], Json(true));
    QVERIFY(page->control<AppSwitch>(SettingsPage::overrideDisplayKey)->isChecked());
  }

  // The voice profile is used so the voice row's button text is compared as well.
  void frenchTranslatesEverythingButLanguage() {
    _open(ProfileModes::voice);
    const QStringList english = _texts();
    // The title joins the profile's app title and the screen's name.
    QVERIFY(english.contains(QStringLiteral("Kestrivane - Settings")));
    QVERIFY(english.contains(QStringLiteral("Configure...")));
    _choose(QStringLiteral("Language"), QStringLiteral("fr_FR"));
    // A language change replaces the whole page, so it is looked up afresh on each try.
    QTRY_VERIFY(_page() && _texts().contains(QStringLiteral("Kestrivane - Paramètres")));
    QCOMPARE(_stored()["locale"], Json("fr_FR"));
    const QStringList french = _texts();
    QStringList same;
    for (const QString& text : french)
      if (english.contains(text)) same << text;
    // Every text changes except the Language row's own label, which the check keeps as the one
    // text that stays the same.
    QCOMPARE(same, QStringList{"Language"});
    // The new language rebuilt the screen in place: nothing was pushed on the navigator.
    QCOMPARE(_navigator->depth(), 1);

    _choose(QStringLiteral("Language"), QStringLiteral("en_US"));
    QTRY_VERIFY(_page() && _texts().contains(QStringLiteral("Kestrivane - Settings")));
    // Back in English, the texts are the same as at the start, in the same order.
    QCOMPARE(_texts(), english);
  }

  void themeMenusChangeTheThemeAndSaveIt() {
    _open(ProfileModes::main);
    auto* mode = _page()->control<MenuIconButton>(QStringLiteral("themeMode"));
    // In light mode the bulb is drawn white, the lit one.
    QCOMPARE(_inkOf(mode->icon()), QColor(Qt::white));
    QTest::mouseClick(mode, Qt::LeftButton);
    // The mode menu offers light, then dark.
    QCOMPARE(_menuValues(mode->menu()), QStringList({"light", "dark"}));
    QVERIFY(_chooseIn(mode->menu(), QStringLiteral("dark")));
    QTRY_VERIFY(_global->isDarkMode());
    QTRY_COMPARE(_stored()["themeMode"], Json("dark"));
    // The bulb is off in dark mode: dimmer than the lit one, yet a mark that stands out from its box.
    auto standsOut = [](const QColor& ink) {
      const QList<QColor> grounds = SettingsRow::boxGrounds();
      return std::all_of(grounds.begin(), grounds.end(),
                         [&](const QColor& ground) { return TestSupport::contrastRatio(ink, ground) >= 3.0; });
    };
    // The rows are rebuilt after the change, so the icon is looked up again until its ink is below
    // full lightness, which white has.
    QTRY_VERIFY(_inkOf(_page()->control<MenuIconButton>(QStringLiteral("themeMode"))->icon()).lightness() < 255);
    const QColor bulb = _inkOf(_page()->control<MenuIconButton>(QStringLiteral("themeMode"))->icon());
    QVERIFY2(standsOut(bulb), qPrintable(bulb.name()));

    // The palette keeps the theme's hue.
    _choose(QStringLiteral("themeColor"), QStringLiteral("red"));
    QTRY_COMPARE(_stored()["themeName"], Json("red"));
    QCOMPARE(_stored()["themeMode"], Json("dark"));
    const int red = AppThemes::getBaseColor(AppThemeName::red, AppThemeColorType::normal).hslHue();
    // The palette icon's hue may differ from the red theme's base hue by 6 degrees at most.
    QTRY_VERIFY(qAbs(_inkOf(_page()->control<MenuIconButton>(QStringLiteral("themeColor"))->icon()).hslHue() - red) <= 6);
    const QColor palette = _inkOf(_page()->control<MenuIconButton>(QStringLiteral("themeColor"))->icon());
    QVERIFY2(standsOut(palette), qPrintable(palette.name()));
  }

  // The rows are made again after a theme is chosen and the whole screen after a language is: the
  // keyboard stays on the control that was used, not at the start of the chain.
  void theFocusStaysOnTheControlThatWasUsed_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    // Choosing a theme colour rebuilds the rows.
    QTest::newRow("theme colour") << QStringLiteral("themeColor") << QStringLiteral("green");
    QTest::newRow("theme mode") << QStringLiteral("themeMode") << QStringLiteral("dark");
    // Choosing a language rebuilds the whole screen.
    QTest::newRow("language") << QStringLiteral("Language") << QStringLiteral("fr_FR");
  }
  void theFocusStaysOnTheControlThatWasUsed() {
    QFETCH(QString, key);
    QFETCH(QString, value);
    _open(ProfileModes::main);
    // Keyboard focus only goes to an active window, so the window is activated first.
    _window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(_window));
    QWidget* control = _page()->control<QWidget>(key);
    // Tab focus is given as the keyboard would give it, so the control shows the keyboard's focus.
    control->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), control);
    // These pointers become null once the widgets they watch are deleted, which shows what was
    // rebuilt.
    QPointer<SettingsPage> before = _page();
    QPointer<QWidget> used = control;
    // Opened from the keyboard, chosen with the keyboard.
    QTest::keyClick(control, Qt::Key_Space);
    QMenu* menu = nullptr;
    if (auto* box = qobject_cast<PopupMenuButton*>(control)) menu = box->menu();
    if (auto* button = qobject_cast<MenuIconButton*>(control)) menu = button->menu();
    QVERIFY(menu);
    QVERIFY(_chooseIn(menu, value));
    // The control that was used has been deleted and made anew.
    QTRY_VERIFY(!used);  // made anew
    const bool language = key == QLatin1String("Language");
    if (language) QTRY_VERIFY(!before);  // the whole screen
    QTRY_VERIFY(_page() && _page()->control<QWidget>(key));
    // The focus moves to the new control with the same key.
    QTRY_COMPARE(QApplication::focusWidget(), _page()->control<QWidget>(key));
    // English again for the tests that follow.
    if (language) AppTranslations::setCurrentLocale(QLocale(QStringLiteral("en_US")));
  }

  // Tab walks every stop of the screen, and at each the picture shows where the keyboard is: the
  // control's edge, rendered with the focus and without, differs plainly, in both modes.
  void everyStopShowsItsFocus_data() {
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
  }
  void everyStopShowsItsFocus() {
    // The same walk in light and in dark mode.
    QFETCH(bool, dark);
    _open(ProfileModes::main);
    if (dark) {
      // The dark theme is waited for before any picture is taken.
      QCoro::waitFor(_global->changeTheme(QStringLiteral("blue"), ThemeMode::dark, true));
      QTRY_VERIFY(_global->isDarkMode());
    }
    _window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(_window));
    QWidget* first = _page()->control<QWidget>(QStringLiteral("Language"));
    QVERIFY(first);
    // The walk starts from the first General control.
    first->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), first);
    // Pointers that turn null if a stop is deleted; each stop is grabbed with the focus and kept
    // beside it by index.
    QList<QPointer<QWidget>> stops;
    QList<QImage> focused;
    // Round the whole screen once, the drawer's entries too: the walk ends where it comes back.
    QWidget* screen = _navigator->currentPage();
    while (QWidget* now = QApplication::focusWidget()) {
      // The walk ends once focus leaves the screen or comes back to a stop seen before; 400 stops
      // is a bound against a chain that never closes.
      if (!screen->isAncestorOf(now) || stops.contains(now) || stops.size() > 400) break;
      // A scroll area is no stop: Tab goes to what it holds.
      QVERIFY2(!qobject_cast<QAbstractScrollArea*>(now) || qobject_cast<QAbstractItemView*>(now), now->metaObject()->className());
      // Pending paints run first, so the grab shows the focus the widget has just taken.
      QCoreApplication::processEvents();
      stops << now;
      focused << now->grab().toImage();
      QTest::keyClick(now, Qt::Key_Tab);
      // The next step waits until the focus has really moved.
      QTRY_VERIFY(QApplication::focusWidget() != now);
    }
    // The walk got through the whole General section to its last row.
    QVERIFY(stops.contains(_page()->control<QWidget>(QStringLiteral("fullScreenMode"))));
    // The walk also reached the drawer's entries.
    QVERIFY(std::any_of(stops.cbegin(), stops.cend(), [](const QPointer<QWidget>& w) { return qobject_cast<AppDrawerEntry*>(w); }));
    // The same controls with the focus elsewhere.
    if (QWidget* now = QApplication::focusWidget()) now->clearFocus();
    QTRY_VERIFY(!QApplication::focusWidget());
    QCoreApplication::processEvents();
    QStringList unseen;
    for (int i = 0; i < stops.size(); ++i) {
      // A stop deleted during the walk cannot be grabbed plain, and fails here.
      QVERIFY(stops[i]);
      const QImage plain = stops[i]->grab().toImage();
      // A score of 0.9 or more means the focus shows plainly at the control's edge.
      const double shown = TestSupport::focusShowsAt(focused[i], plain);
      if (shown >= 0.9) continue;
      unseen << QStringLiteral("%1 %2 \"%3\" %4")
                    .arg(i)
                    .arg(QString::fromLatin1(stops[i]->metaObject()->className()), stops[i]->objectName())
                    .arg(shown, 0, 'f', 2);
      // Focused above, unfocused below, for a look at what failed.
      QImage pair(plain.width(), plain.height() * 2, QImage::Format_ARGB32);
      QPainter painter(&pair);
      painter.drawImage(0, 0, focused[i]);
      painter.drawImage(0, plain.height(), plain);
      painter.end();
      pair.save(TestSupport::artifactPath(QStringLiteral("settings-focus-%1-%2.png").arg(dark ? "dark" : "light").arg(i)));
    }
    QVERIFY2(unseen.isEmpty(), qPrintable(unseen.join(QStringLiteral(", "))));
  }

  // On every theme and mode, the frame of each framed stop stands out from the ground around it
  // and from the control inside it: the page's gradient of the theme's colours, a filled button, a
  // switch, a dark card.
  void theFocusFrameStandsOutOnEveryTheme_data() {
    QTest::addColumn<QString>("theme");
    QTest::addColumn<bool>("dark");
    // Five themes in both modes give ten rows.
    for (const char* theme : {"blue", "red", "purple", "green", "yellow"})
      for (bool dark : {false, true})
        QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(theme, dark ? "dark" : "light"))) << theme << dark;
  }
  void theFocusFrameStandsOutOnEveryTheme() {
    QFETCH(QString, theme);
    QFETCH(bool, dark);
    _open(ProfileModes::main);
    // The theme is applied and waited for, and the 50 ms wait lets the repaint finish.
    QCoro::waitFor(_global->changeTheme(theme, dark ? ThemeMode::dark : ThemeMode::light, true));
    QTRY_COMPARE(_global->isDarkMode(), dark);
    QTest::qWait(50);
    _window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(_window));
    QWidget* first = _page()->control<QWidget>(QStringLiteral("Language"));
    first->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), first);
    QWidget* screen = _navigator->currentPage();
    QList<QWidget*> seen;
    QStringList faint;
    // The same Tab walk as above, with the same stop conditions.
    while (QWidget* now = QApplication::focusWidget()) {
      if (!screen->isAncestorOf(now) || seen.contains(now) || seen.size() > 400) break;
      seen << now;
      QCoreApplication::processEvents();
      // Only stops whose direct child named focusRing shows a frame are measured.
      auto* ring = now->findChild<QWidget*>(QStringLiteral("focusRing"), Qt::FindDirectChildrenOnly);
      // The stop's rectangle in window coordinates, where the window grab is taken.
      const QRect box(now->mapTo(_window, QPoint(0, 0)), now->size());
      // A stop scrolled partly out of the window cannot be measured on the grab, and is skipped.
      if (ring && ring->isVisible() && _window->rect().contains(box)) {
        // The frame's width tells how far outside the stop the measure looks.
        const double shown = TestSupport::frameStandsOut(_window->grab().toImage(), box, FocusRing::width);
        if (shown < 0.9)
          faint << QStringLiteral("%1 \"%2\" %3").arg(QString::fromLatin1(now->metaObject()->className()),
                                                      now->accessibleName()).arg(shown, 0, 'f', 2);
      }
      QTest::keyClick(now, Qt::Key_Tab);
      QTRY_VERIFY(QApplication::focusWidget() != now);
    }
    // More than ten stops shows the walk really went round the screen.
    QVERIFY(seen.size() > 10);
    QVERIFY2(faint.isEmpty(), qPrintable(faint.join(QStringLiteral(", "))));
  }

  // A screen reader finds a name, in the interface's language, for every control it can reach, and
  // each switch is a check box with its state, each slider a slider with its value.
  void everyControlIsNamedForAScreenReader_data() {
    QTest::addColumn<ProfileModes>("mode");
    QTest::addColumn<QString>("locale");
    QTest::newRow("main") << ProfileModes::main << "en_US";
    // French in the voice profile also checks the voice row's description.
    QTest::newRow("voice in French") << ProfileModes::voice << "fr_FR";
  }
  void everyControlIsNamedForAScreenReader() {
    QFETCH(ProfileModes, mode);
    QFETCH(QString, locale);
    _open(mode);
    // The locale is set after _open, which forces English, and the route is built again so the
    // screen is made in it.
    AppTranslations::setCurrentLocale(QLocale(locale));
    _navigator->replace(QStringLiteral("/editor"));
    _navigator->replace(QStringLiteral("/settings"));
    QTRY_VERIFY(_page() && _page()->isVisible());
    // Every reachable control in the whole window, drawer included, must have a name.
    const QStringList unnamed = TestSupport::unnamedControls(_window);
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QStringLiteral("\n"))));
    for (const QString& key : _page()->rowKeys()) {
      auto* control = _page()->control<QWidget>(key);
      // A control that never takes focus is not reached from the keyboard and is skipped.
      if (!control || control->focusPolicy() == Qt::NoFocus) continue;
      const QString said = TestSupport::announced(control);
      // A switch is announced as a check box, ending with its state.
      if (auto* toggle = qobject_cast<AppSwitch*>(control))
        QVERIFY2(said.startsWith(QStringLiteral("CheckBox")) &&
                     said.endsWith(toggle->isChecked() ? QStringLiteral(" checked") : QStringLiteral(" unchecked")),
                 qPrintable(key + ": " + said));
      // A button that says its value ("Inactive", "Configure...") is described by its row's title.
      if (auto* button = qobject_cast<QAbstractButton*>(control); button && !button->text().isEmpty())
        QVERIFY2(!control->accessibleDescription().isEmpty() && control->accessibleDescription() != button->text(),
                 qPrintable(key + ": " + said));
    }
    if (mode == ProfileModes::voice)
      QCOMPARE(_page()->control<QWidget>(QStringLiteral("voiceScroll"))->accessibleDescription(), tr_(QStringLiteral("voiceScroll")));
    for (StopSlider* slider : _page()->findChildren<StopSlider*>()) {
      QAccessibleInterface* node = QAccessible::queryAccessibleInterface(slider);
      // Each slider is a slider to assistive tools, with a value they can read.
      QVERIFY(node && node->role() == QAccessible::Slider && node->valueInterface());
      QVERIFY2(!node->text(QAccessible::Name).isEmpty(), qPrintable(TestSupport::announced(slider)));
    }
    // English again for the tests that follow.
    AppTranslations::setCurrentLocale(QLocale(QStringLiteral("en_US")));
  }

  void themeMenuNamesEachThemeInItsColour_data() {
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
  }

  // Each name in its theme's colour, and the current theme's entry (marked, and the one the menu
  // opens on) still shows its name and icon: nothing lies on a ground of its own colour.
  void themeMenuNamesEachThemeInItsColour() {
    QFETCH(bool, dark);
    _open(ProfileModes::main);
    if (dark) {
      // Dark mode is chosen through the screen's own menu.
      _choose(QStringLiteral("themeMode"), QStringLiteral("dark"));
      QTRY_VERIFY(_global->isDarkMode());
    }
    auto* button = _page()->control<MenuIconButton>(QStringLiteral("themeColor"));
    QTest::mouseClick(button, Qt::LeftButton);
    QMenu* menu = button->menu();
    // The menu must be on screen before it is grabbed.
    QVERIFY(menu && QTest::qWaitForWindowExposed(menu));
    const QImage shot = menu->grab().toImage();
    QVERIFY(shot.save(TestSupport::artifactPath(QStringLiteral("settings-theme-menu-%1.png").arg(dark ? "dark" : "light"))));
    // The largest difference of the three channels; for example (30,140,240) against (33,150,243)
    // gives 10.
    auto distance = [](QColor a, QColor b) {
      return std::max({qAbs(a.red() - b.red()), qAbs(a.green() - b.green()), qAbs(a.blue() - b.blue())});
    };
    // Pixels of the entry's colour that stand apart from the row's ground.
    auto inked = [&](const QRect& area, QColor colour, QColor ground) {
      int count = 0;
      for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
          const QColor pixel = shot.pixelColor(x, y);
          count += distance(pixel, colour) < 40 && distance(pixel, ground) > 48;
        }
      return count;
    };
    // The themes in menu order.
    QCOMPARE(_menuValues(menu), QStringList({"blue", "red", "purple", "green", "yellow"}));
    // The menu opens on the current theme, blue for a fresh installation.
    QCOMPARE(menu->activeAction()->data().toString(), QStringLiteral("blue"));
    for (QAction* action : menu->actions()) {
      const QString name = action->data().toString();
      const QColor colour = AppThemes::getBaseColor(appThemeNameFromString(name).value(), AppThemeColorType::normal);
      const QRect row = menu->actionGeometry(action);
      // The ground is sampled 2 px inside the row's left edge, at mid height.
      const QColor ground = shot.pixelColor(row.left() + 2, row.center().y());
      // The swatch lies in the row's first 44 px, the name between 46 px from the left and 44 px
      // from the right, both inset 4 px top and bottom.
      const QRect icon(row.left() + 2, row.top() + 4, 44, row.height() - 8);
      const QRect label(row.left() + 46, row.top() + 4, row.width() - 46 - 44, row.height() - 8);
      // More than 15 pixels of the theme's colour must show in the swatch.
      QVERIFY2(inked(icon, colour, ground) > 15, qPrintable(name + " icon"));
      // Its swatch shows where it is on the menu: an edge that stands out by 3:1.
      const double edge = TestSupport::textContrast(shot, icon);
      QVERIFY2(edge >= 3.0, qPrintable(QStringLiteral("%1 swatch %2").arg(name).arg(edge)));
      // The name reads as a text must, in a colour of the theme's own hue.
      QColor ink = ground;
      for (int y = label.top(); y <= label.bottom(); ++y)
        for (int x = label.left(); x <= label.right(); ++x)
          if (TestSupport::contrastRatio(shot.pixelColor(x, y), ground) > TestSupport::contrastRatio(ink, ground))
            ink = shot.pixelColor(x, y);
      QVERIFY2(TestSupport::contrastRatio(ink, ground) >= 4.5,
               qPrintable(QStringLiteral("%1 name %2").arg(name).arg(TestSupport::contrastRatio(ink, ground))));
      // The ink is within 12 degrees of the theme's hue, with a saturation above 40 of 255, so the
      // name is drawn in the theme's colour.
      QVERIFY2(qAbs(ink.hslHue() - colour.hslHue()) <= 12 && ink.hslSaturation() > 40,
               qPrintable(QStringLiteral("%1 name drawn in %2").arg(name, ink.name())));
      // Only the current theme is checked.
      QCOMPARE(action->isChecked(), name == QLatin1String("blue"));
    }
    menu->close();
  }

  void fullScreenModeIsSavedAndFollowsTheSettings() {
    _open(ProfileModes::main);
    auto* box = _page()->control<PopupMenuButton>(QStringLiteral("fullScreenMode"));
    // A fresh installation shows "No".
    QCOMPARE(box->shownText(), QStringLiteral("No"));
    _choose(QStringLiteral("fullScreenMode"), QStringLiteral("sixteenByNine"));
    QTRY_COMPARE(_stored()["fullScreenMode"], Json("sixteenByNine"));
    // The shown text follows the stored value; the rebuilt box is looked up again.
    QTRY_COMPARE(_page()->control<PopupMenuButton>(QStringLiteral("fullScreenMode"))->shownText(), QStringLiteral("16:9"));
    // A change saved elsewhere with an update shows at once.
    _global->appSettings.fullScreenMode = FullScreenMode::fourByThree;
    QCoro::waitFor(_global->persistAppSettings(true));
    // The open screen shows the persisted value without being reopened.
    QTRY_COMPARE(_page()->control<PopupMenuButton>(QStringLiteral("fullScreenMode"))->shownText(), QStringLiteral("4:3"));
  }

  void voiceRowReadsInactiveAndOpensItsScreenOnTop() {
    _open(ProfileModes::voice);
    auto* voice = _page()->control<QPushButton>(QStringLiteral("voiceScroll"));
    // The voice row shows its state as its button text.
    QCOMPARE(voice->text(), QStringLiteral("Inactive"));
    QTest::mouseClick(voice, Qt::LeftButton);
    // The voice screen is pushed on top of settings, two deep, and back returns to settings.
    QTRY_COMPARE(_navigator->currentRoute(), QStringLiteral("/settings/voiceScroll"));
    QCOMPARE(_navigator->depth(), 2);
    _navigator->back();
    QTRY_COMPARE(_navigator->currentRoute(), QStringLiteral("/settings"));
  }

  void configureOpensTheSheetThatOnlyItsButtonsClose() {
    _open(ProfileModes::main);
    _click(QStringLiteral("actionAssignment"));
    QTRY_VERIFY(qobject_cast<BottomSheet*>(_prompts->topPanel()));
    auto* sheet = _prompts->topPanel()->findChild<ActionAssignmentContent*>();
    QVERIFY(sheet);
    // The wait lets the sheet end its slide-in before the clicks.
    QTest::qWait(350);
    // A click outside the sheet and Escape on it both leave it open.
    QTest::mouseClick(_window, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::keyClick(_prompts->topPanel(), Qt::Key_Escape);
    QTest::qWait(50);
    QCOMPARE(_prompts->openCount(), 1);
    // Only the header's close button closes the sheet.
    QTest::mouseClick(sheet->headerButton(QStringLiteral("close")), Qt::LeftButton);
    QTRY_COMPARE(_prompts->openCount(), 0);
  }

  // Opens the action-assignment sheet with the screen's button, once it has slid in.
  ActionAssignmentContent* _openSheet() {
    _click(QStringLiteral("actionAssignment"));
    // Null when the sheet does not appear in time.
    if (!QTest::qWaitFor([this] { return qobject_cast<BottomSheet*>(_prompts->topPanel()) != nullptr; })) return nullptr;
    // The slide-in animation is the sheet's child until it ends.
    QWidget* sheet = _prompts->topPanel();
    // Null when the slide-in does not end in time.
    if (!QTest::qWaitFor([sheet] { return !sheet->findChild<QPropertyAnimation*>(); })) return nullptr;
    return sheet->findChild<ActionAssignmentContent*>();
  }

  // In both modes the sheet's remove marks and add buttons stand out from what they lie on, as an
  // icon must, in the picture the window shows.
  void theSheetsRemoveAndAddIconsStandOut_data() {
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
  }
  void theSheetsRemoveAndAddIconsStandOut() {
    QFETCH(bool, dark);
    // The sheet's icons are checked in light and in dark mode.
    _open(ProfileModes::main);
    if (dark) {
      QCoro::waitFor(_global->changeTheme(QStringLiteral("blue"), ThemeMode::dark, true));
      QTRY_VERIFY(_global->isDarkMode());
    }
    ActionAssignmentContent* sheet = _openSheet();
    QVERIFY(sheet);
    // The pointer goes to the corner so no icon shows its hover state in the picture.
    QTest::mouseMove(_window, QPoint(4, 4));
    QCoreApplication::processEvents();
    const QImage shot = _window->grab().toImage();
    shot.save(TestSupport::artifactPath(QStringLiteral("settings-sheet-icons-%1.png").arg(dark ? "dark" : "light")));
    // An icon's contrast is measured on its rectangle in the window grab, inset 2 px to keep the
    // widget's edge out.
    const auto measure = [&](QWidget* icon) {
      const QRect area(icon->mapTo(_window, QPoint(0, 0)), icon->size());
      return TestSupport::textContrast(shot, area.adjusted(2, 2, -2, -2));
    };
    const QList<ActionAssignmentChip*> chips = sheet->findChildren<ActionAssignmentChip*>();
    QVERIFY(!chips.isEmpty());
    for (ActionAssignmentChip* chip : chips) {
      // Only chips shown and fully inside the window can be measured on the grab.
      if (!chip->isVisible() || !_window->rect().contains(QRect(chip->mapTo(_window, QPoint(0, 0)), chip->size()))) continue;
      const double remove = measure(chip->deleteButton());
      // A remove mark is an icon, so 3:1 is enough.
      QVERIFY2(remove >= 3.0, qPrintable(QStringLiteral("remove %1").arg(remove)));
      // The chip's label is a text on the chip.
      auto* label = chip->findChild<QLabel*>(QStringLiteral("actionAssignmentChipLabel"));
      QVERIFY(label);
      const QRect text(label->mapTo(_window, QPoint(0, 0)), label->size());
      const double read = TestSupport::textContrast(shot, text);
      // The chip's label is a text, so it needs 4.5:1.
      QVERIFY2(read >= 4.5, qPrintable(QStringLiteral("label %1: %2").arg(chip->label()).arg(read)));
    }
    for (auto* add : sheet->findChildren<MenuIconButton*>()) {
      // The add buttons are known by their object-name prefix; other icon buttons in the sheet are
      // skipped.
      if (!add->objectName().startsWith(QLatin1String("actionAssignmentAdd-")) || !add->isVisible()) continue;
      if (!_window->rect().contains(QRect(add->mapTo(_window, QPoint(0, 0)), add->size()))) continue;
      const double plus = measure(add);
      QVERIFY2(plus >= 3.0, qPrintable(QStringLiteral("%1 %2").arg(add->objectName()).arg(plus)));
    }
    // The sheet is closed so cleanup finds nothing open.
    QTest::mouseClick(sheet->headerButton(QStringLiteral("close")), Qt::LeftButton);
    QTRY_COMPARE(_prompts->openCount(), 0);
  }

  void theSheetFollowsALanguageChosenAfterItWasFirstOpened() {
    using A = PrompterActions;
    _open(ProfileModes::main);
    ActionAssignmentContent* sheet = _openSheet();
    QVERIFY(sheet);
    // The sheet is opened once in English first, before the language changes.
    QCOMPARE(sheet->rows().first()->label(), QStringLiteral("Stop Prompter"));
    QTest::mouseClick(sheet->headerButton(QStringLiteral("close")), Qt::LeftButton);
    QTRY_COMPARE(_prompts->openCount(), 0);

    _choose(QStringLiteral("Language"), QStringLiteral("fr_FR"));
    QTRY_VERIFY(_page() && _texts().contains(QStringLiteral("Kestrivane - Paramètres")));
    const QLocale french(QStringLiteral("fr_FR"));
    // The expected French texts are looked up from the translation keys, not written out.
    auto fr = [&french](const char* key) { return AppTranslations::lookup(QString::fromLatin1(key), french); };
    sheet = _openSheet();
    QVERIFY(sheet);
    // The reopened sheet shows everything in French.
    QCOMPARE(sheet->header()->title(), fr("actionAssignment"));
    QStringList rows;
    for (SettingsRow* row : sheet->rows()) rows << row->label();
    // The twelve actions, in sheet order.
    QCOMPARE(rows, QStringList({fr("prompterStopPrompter"), fr("prompterPanelTogglePause"), fr("prompterPanelScrollUp"),
                                fr("prompterPanelScrollDown"), fr("prompterPanelSkipUp"), fr("prompterPanelSkipDown"),
                                fr("prompterPanelTopScript"), fr("prompterPanelBottomScript"),
                                fr("prompterPanelPreviousBookmark"), fr("prompterPanelNextBookmark"),
                                fr("prompterPanelPreviousScript"), fr("prompterPanelNextScript")}));
    QStringList chips;
    for (ActionAssignmentChip* chip : sheet->chips(A::togglePause)) chips << chip->label();
    // The keyboard key name stays as it is, while the tap and media names are translated.
    QCOMPARE(chips, QStringList({QStringLiteral("Space"), fr("actionAssignmentContentTagInputTap"),
                                 fr("actionAssignmentContentMediaInputPlayPause")}));
    QCOMPARE(sheet->headerButton(QStringLiteral("reset"))->toolTip(), fr("actionAssignmentContentHeaderButtonReset"));

    // The add menu, then its gesture dialog and the dialog's own menu.
    MenuIconButton* add = sheet->addButton(A::scrollUp);
    QStringList entries;
    // The add menu offers keyboard, touch and media, in that order.
    for (const PopupMenuButton::Entry& entry : add->entries()) entries << entry.label;
    QCOMPARE(entries, QStringList({fr("actionAssignmentContentTagAddKeyboard"), fr("actionAssignmentContentTagAddTouch"),
                                   fr("actionAssignmentContentTagAddMedia")}));
    QTest::mouseClick(add, Qt::LeftButton);
    // Choosing a gesture opens a dialog on top of the sheet.
    QVERIFY(_chooseIn(add->menu(), QStringLiteral("gesture")));
    QTRY_VERIFY(qobject_cast<PromptDialog*>(_prompts->topPanel()));
    auto* dialog = qobject_cast<PromptDialog*>(_prompts->topPanel());
    QStringList texts;
    for (QLabel* label : dialog->findChildren<QLabel*>()) texts << label->text();
    // The dialog's text has the action's name filled in.
    QVERIFY2(texts.contains(AppTranslations::fill(fr("actionAssignmentContentTagAddTouchFor"), {fr("prompterPanelScrollUp")})),
             qPrintable(texts.join('|')));
    // The gesture box starts on tap.
    QCOMPARE(sheet->selectionBox()->shownText(), fr("actionAssignmentContentTagInputTap"));
    QStringList gestures;
    for (const PopupMenuButton::Entry& entry : sheet->selectionBox()->entries()) gestures << entry.label;
    QCOMPARE(gestures.last(), fr("actionAssignmentContentTagInputScrollWheelDown"));
    QStringList buttons;
    for (QPushButton* button : dialog->buttons()) buttons << button->text();
    // The dialog's buttons are cancel, then ok.
    QCOMPARE(buttons, QStringList({fr("cancel"), fr("ok")}));
  }

  // Fifty stops crossed in one drag cost a few writes of the settings, the last value on disk.
  void aDraggedSliderWritesTheSettingsAFewTimes() {
    _open(ProfileModes::main);
    StopSlider* slider = nullptr;
    // The last visible single-value slider with at least ten stops is kept.
    for (StopSlider* candidate : _page()->form()->findChildren<StopSlider*>())
      if (!candidate->isRange() && candidate->stops().count() >= 10 && candidate->isVisible()) slider = candidate;
    QVERIFY(slider);
    // The slider is scrolled into view so the drag lands on it.
    _page()->scrollArea()->ensureWidgetVisible(slider);
    QSignalSpy chosen(slider, &StopSlider::stopChosen);
    // The spy counts each write of the store to disk.
    QSignalSpy written(_store.get(), &KeyValueStore::flushed);
    const int last = slider->stops().count() - 1;
    QTest::mousePress(slider, Qt::LeftButton, {}, slider->thumbCenter(0).toPoint());
    for (int step = 1; chosen.count() < 50 && step < 200; ++step) {
      // Back and forth across the stops, a stop at a time.
      const int stop = (step / last) % 2 == 0 ? step % last : last - step % last;
      const QPointF at(slider->stopX(stop), slider->thumbCenter(0).y());
      // The move carries the left button as held, as a drag does, and is sent straight to the
      // slider.
      QMouseEvent move(QEvent::MouseMove, at, slider->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
      QCoreApplication::sendEvent(slider, &move);
      QCoreApplication::processEvents();
    }
    QTest::mouseRelease(slider, Qt::LeftButton, {}, slider->thumbCenter(0).toPoint());
    // The drag crossed exactly fifty stops.
    QCOMPARE(chosen.count(), 50);
    // At least one write happened and none is left pending.
    QTRY_VERIFY(written.count() >= 1 && !_store->hasPendingFlush());
    // Fifty changes cost four writes at most.
    QVERIFY2(written.count() <= 4, qPrintable(QString::number(written.count())));
    const Json onDisk = parseJson(QString::fromUtf8(TestSupport::readFile(_store->mainPath())));
    // The disk holds the last value of the drag.
    QCOMPARE(parseJson(fromStd(onDisk["appSettings"].get<std::string>()))["properties"],
             _global->appSettings.properties->toJson());
  }

  void pictures_data() {
    QTest::addColumn<ProfileModes>("mode");
    QTest::addColumn<bool>("dark");
    // Three profiles in both modes give six pictures.
    for (ProfileModes mode : {ProfileModes::main, ProfileModes::remote, ProfileModes::voice})
      for (bool dark : {false, true})
        QTest::newRow(qPrintable(profileModeName(mode) + (dark ? "-dark" : "-light"))) << mode << dark;
  }
  void pictures() {
    QFETCH(ProfileModes, mode);
    QFETCH(bool, dark);
    _open(mode);
    if (dark) QCoro::waitFor(_global->changeTheme(QStringLiteral("blue"), ThemeMode::dark, true));
    QTest::qWait(100);
    // The file is named after the profile and the mode.
    const QString name = QStringLiteral("settings-%1-%2.png").arg(profileModeName(mode), dark ? "dark" : "light");
    const QImage shot = _window->grab().toImage();
    QVERIFY(shot.save(TestSupport::artifactPath(name)));
    // What the general section shows reads: each label, the texts in the value boxes as texts, the
    // theme's palette and bulb as marks.
    const QList<std::pair<QString, double>> controls{{QStringLiteral("Language"), 4.5},
                                                     {QStringLiteral("themeColor"), 3.0},
                                                     {QStringLiteral("themeMode"), 3.0},
                                                     {QStringLiteral("fullScreenMode"), 4.5}};
    // Each General control listed is checked with the ratio it needs: 4.5:1 for texts, 3:1 for
    // marks.
    for (const auto& [key, ratio] : controls) {
      auto* control = _page()->control<QWidget>(key);
      if (!control) continue;
      SettingsRow* row = nullptr;
      // The row holding the control is found by walking up its parents.
      for (QWidget* w = control; w && !row; w = w->parentWidget()) row = qobject_cast<SettingsRow*>(w);
      QVERIFY(row && row->valueBox());
      const QRect label(row->labelView()->mapTo(_window, QPoint(0, 0)), row->labelView()->size());
      // The value box is inset 3 px so its border is not counted as ink.
      const QRect box = QRect(row->valueBox()->mapTo(_window, QPoint(0, 0)), row->valueBox()->size()).adjusted(3, 3, -3, -3);
      const QString seen = QStringLiteral("%1: label %2 px at 4.5:1, value %3 px at %4:1")
                               .arg(key).arg(TestSupport::inkedPixels(shot, label, 4.5))
                               .arg(TestSupport::inkedPixels(shot, box, ratio)).arg(ratio);
      // At least 30 pixels of the label read at 4.5:1, and 20 pixels of the value at its ratio.
      QVERIFY2(TestSupport::inkedPixels(shot, label, 4.5) >= 30, qPrintable(seen));
      QVERIFY2(TestSupport::inkedPixels(shot, box, ratio) >= 20, qPrintable(seen));
    }
    if (mode == ProfileModes::main) {
      // The narrow picture is taken in the main profile only; cleanup restores the size.
      _window->resize(700, 900);
      QTest::qWait(Navigator::transitionMs + 50);
      QVERIFY(_window->grab().save(TestSupport::artifactPath(name.chopped(4) + QStringLiteral("-narrow.png"))));
    }
  }
};

// QTEST_MAIN builds the application and runs the private slots in declaration order; the moc
// include is needed because the Q_OBJECT class is declared in this file.
QTEST_MAIN(TstSettingsPage)
#include "tst_settings_page.moc"
