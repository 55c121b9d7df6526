/*
 * Builds a remote panel of prompter buttons in its own top-level window through the Remote
 * fixture. The fixture records every command the panel sends, every control-box build and whether
 * it was for the remote, and answers the panel's paused question from a flag. The tests cover
 * several things: the layout chosen for a size, a tap through the window for each button's
 * command, each button's options against a table, the play/pause face driven through an UpdateHub,
 * a rebuild on resize, where the control box sits, and theme colours checked by contrast and hue
 * bounds. init and cleanup remove any GlobalController from the ServiceRegistry, so a theme mode
 * set by one test never reaches the next.
 */
#include <QApplication>
#include <QPainterPath>
#include <QtTest>
#include "core/values/readable_colors.h"
#include "core/service_registry.h"
#include "core/update_hub.h"
#include "core/utils/theme_applier.h"
#include "core/values/app_themes.h"
#include "globals/controllers/global_controller.h"
#include "globals/widgets/material_icons.h"
#include "globals/models/input_commands.h"
#include "modules/prompter/widgets/prompter_icon_button.h"
#include "modules/prompter/widgets/remote_button.h"
#include "modules/prompter/widgets/remote_panel.h"
#include "support/test_support.h"
#include "translations/app_translations.h"

namespace {

// A remote panel in a window of its own, with what a prompter screen would give it.
struct Remote {
  // Actions of the panel commands, in the order sent; tests clear it before each tap so a
  // comparison sees exactly what that tap sent.
  QList<PrompterActions> sent;
  // The answer the third callback gives; it starts true, so the play/pause face first shows play,
  // and togglePauseFaceFollowsState flips it before marking the button dirty.
  bool paused = true;
  // Calls to the control-box builder; switchesLayoutOnResize expects 2 after one layout change and
  // still 2 after a resize that keeps the tall layout.
  int builds = 0;
  // The forRemote flag of each build, in order, so a test can require that no build was asked for
  // the non-remote variant.
  QList<bool> builtForRemote;
  // Handed back in every ControlBoxItems; true asks for the control box on the right side.
  bool alignRight = false;
  // Declared last, so it is destroyed first, while the members its callbacks write to still exist.
  std::unique_ptr<RemotePanel> panel;

  explicit Remote(QSize size, bool right = false) : alignRight(right) {
    // All three callbacks capture this, so the panel must not outlive its Remote, which the member
    // order above guarantees.
    panel = std::make_unique<RemotePanel>(
        [this](CommandPtr command) {
          // A failing QVERIFY here returns only from the lambda; the failure is still recorded,
          // and the action is not appended, so the caller's QCOMPARE fails as well.
          auto panelCommand = std::dynamic_pointer_cast<const PanelInputCommand>(command);
          QVERIFY(panelCommand);
          QVERIFY(!panelCommand->parameter);
          sent << panelCommand->prompterAction;
        },
        [this](QWidget* context, bool forRemote) {
          ++builds;
          builtForRemote << forRemote;
          // The builder can run while make_unique is still constructing the panel, when the member
          // is still null; hence a null panel is accepted along with the panel itself.
          Q_ASSERT(context == panel.get() || !panel);
          // The close button and the switch back to the gestures, as the prompter screen makes them.
          auto* close = new PrompterIconButton(QStringLiteral("highlight_off"), Qt::white, 0.2);
          // The object name is how controlBoxSitsOnTopAtItsSide finds this button.
          close->setObjectName("closeButton");
          auto* remoteSwitch = new PrompterIconButton(QStringLiteral("tv"), Qt::white, 0.5);
          // Each build makes exactly two icon buttons; switchesLayoutOnResize counts two after a
          // rebuild, so the earlier build's pair must be gone by then.
          return ControlBoxItems{{close, remoteSwitch}, alignRight};
        },
        [this] { return paused; });
    // choosesLayoutBySize reads wideLayout straight after construction, so this resize alone has
    // to settle the layout.
    panel->resize(size);
    panel->show();
  }

  // Retired widgets of an earlier build go with the deferred deletes.
  void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

  // Finds the button whose object name is the action's enum name; returns null when no child has
  // that name.
  RemoteButton* button(PrompterActions action) {
    return panel->findChild<RemoteButton*>(enumName(action));
  }

  // A point where a tap lands on the button itself, not on what lies over it or on its margin.
  std::optional<QPoint> reachablePoint(QWidget* target) {
    // Scans the button's rectangle in 4 px steps, row by row, and takes the first point where the
    // panel's topmost child is the button and the point falls inside its surface shape in the
    // button's coordinates. This matters for the scroll buttons, which lie under the play/pause
    // button.
    const QRect area = target->geometry();
    for (int y = area.top(); y <= area.bottom(); y += 4)
      for (int x = area.left(); x <= area.right(); x += 4)
        if (panel->childAt(x, y) == target &&
            static_cast<RemoteButton*>(target)->surfaceShape().contains(target->mapFrom(panel.get(), QPointF(x, y))))
          return QPoint(x, y);
    // No such point, for example when the button is fully covered; callers treat this as a
    // failure.
    return std::nullopt;
  }

  // A failing QVERIFY here returns only from save, but it still marks the test failed.
  void save(const QString& name) { QVERIFY(panel->grab().save(TestSupport::artifactPath(name))); }
};

// The ten grid actions, play/pause excluded; switchesLayoutOnResize expects exactly this many
// RemoteButtons plus one.
const QList<PrompterActions> gridActions{
    PrompterActions::scrollDown,     PrompterActions::scrollUp,         PrompterActions::skipDown,
    PrompterActions::skipUp,         PrompterActions::toStart,          PrompterActions::toEnd,
    PrompterActions::previousScript, PrompterActions::nextScript,       PrompterActions::previousBookmark,
    PrompterActions::nextBookmark};

}  // namespace

// Qt Test runs each private slot as a test, with init before and cleanup after each one; a slot's
// _data function supplies its rows.
class TestRemotePanel : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase() {
    // Translations are loaded so the tr_ labels compared later resolve to the same text the panel
    // shows.
    TestSupport::loadTranslations();
    ThemeApplier::apply(AppThemes::getThemeData());
  }
  // colorsFollowTheThemeMode registers a controller in light mode; removing it on both sides keeps
  // each test starting without one.
  void init() { ServiceRegistry::instance().remove<GlobalController>(); }
  void cleanup() { ServiceRegistry::instance().remove<GlobalController>(); }

  // By these rows a 900-wide portrait window is wide and an 800-wide one is not, while a 700 by
  // 420 landscape window is wide.
  void choosesLayoutBySize_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("wide");
    QTest::newRow("900 wide in portrait") << QSize(900, 1200) << true;
    QTest::newRow("phone portrait") << QSize(420, 860) << false;
    QTest::newRow("800 wide in portrait") << QSize(800, 1000) << false;
    QTest::newRow("small landscape") << QSize(700, 420) << true;
    QTest::newRow("desktop") << QSize(1280, 720) << true;
  }

  void choosesLayoutBySize() {
    QFETCH(QSize, size);
    QFETCH(bool, wide);
    Remote r(size);
    QCOMPARE(r.panel->wideLayout(), wide);
    // The wide layout has the bookmarks at the row's ends, the tall one a row of their own below.
    const QRect prev = r.button(PrompterActions::previousBookmark)->geometry();
    const QRect top = r.button(PrompterActions::toStart)->geometry();
    // Both checks are needed: equal tops prove the wide row, and a strictly lower top proves the
    // tall layout puts the bookmarks below rather than above.
    QCOMPARE(prev.top() == top.top(), wide);
    QCOMPARE(prev.top() > top.top(), !wide);
    // At least one build must have happened, and every build must have been asked for the remote
    // variant.
    QVERIFY(!r.builtForRemote.isEmpty() && !r.builtForRemote.contains(false));
  }

  void everyButtonSendsItsAction_data() {
    QTest::addColumn<QSize>("size");
    QTest::newRow("wide") << QSize(1280, 720);
    QTest::newRow("tall") << QSize(420, 860);
  }

  // Taps through the window: each button, also the four under the play/pause button, sends one
  // panel command of its action; the play/pause button sends togglePause.
  void everyButtonSendsItsAction() {
    QFETCH(QSize, size);
    Remote r(size);
    QVERIFY(QTest::qWaitForWindowExposed(r.panel.get()));
    // Eleven buttons are tapped in turn, the ten grid actions plus togglePause, and each tap must
    // send exactly its own action once.
    for (PrompterActions action : gridActions + QList<PrompterActions>{PrompterActions::togglePause}) {
      RemoteButton* button = r.button(action);
      QVERIFY2(button, qPrintable(enumName(action)));
      const std::optional<QPoint> point = r.reachablePoint(button);
      QVERIFY2(point, qPrintable(enumName(action)));
      r.sent.clear();
      // The click goes to the window handle at panel coordinates, so Qt's own hit testing picks
      // the receiving widget, as a real tap would.
      QTest::mouseClick(r.panel->windowHandle(), Qt::LeftButton, {}, *point);
      QCOMPARE(r.sent, QList<PrompterActions>{action});
    }
    // The dark ring around the play/pause button takes no taps and passes none on.
    RemoteButton* toggle = r.panel->togglePauseButton();
    const QRectF ring = toggle->outerRect();
    // A point 5 px inside the top of the ring's outer rectangle on its centre line, mapped to
    // panel coordinates.
    const QPoint onRing = toggle->mapTo(r.panel.get(), QPoint(qRound(ring.center().x()), qRound(ring.top() + 5)));
    r.sent.clear();
    QTest::mouseClick(r.panel->windowHandle(), Qt::LeftButton, {}, onRing);
    // Neither the toggle nor the scroll button beneath it may send anything.
    QVERIFY(r.sent.isEmpty());
  }

  void buttonsFollowTheTable() {
    // Both layouts are built side by side so that each row is checked against both.
    Remote wide(QSize(1280, 720));
    Remote tall(QSize(420, 860));
    struct Row {
      PrompterActions action;
      QString icon;
      QRgb color;
      int wideSize;
      int quarterTurns;
    };
    // Columns: action, icon, icon colour, wide icon size, quarter turns. toStart and toEnd reuse
    // the script icons turned by one quarter, and all tall grid icons are 48.
    const QList<Row> rows{
        {PrompterActions::scrollDown, "arrow_downward", 0xFFCA28, 42, 0},
        {PrompterActions::scrollUp, "arrow_upward", 0xFFCA28, 42, 0},
        {PrompterActions::skipDown, "arrow_drop_down", 0xFFA726, 42, 0},
        {PrompterActions::skipUp, "arrow_drop_up", 0xFFA726, 42, 0},
        {PrompterActions::toStart, "skip_previous", 0xFFA726, 36, 1},
        {PrompterActions::toEnd, "skip_next", 0xFFA726, 36, 1},
        {PrompterActions::previousScript, "skip_previous", 0x66BB6A, 36, 0},
        {PrompterActions::nextScript, "skip_next", 0x66BB6A, 36, 0},
        {PrompterActions::previousBookmark, "fast_rewind", 0x26C6DA, 36, 0},
        {PrompterActions::nextBookmark, "fast_forward", 0x26C6DA, 36, 0}};
    for (const Row& row : rows) {
      const RemoteButtonOptions& w = wide.button(row.action)->options();
      const RemoteButtonOptions& t = tall.button(row.action)->options();
      QCOMPARE(w.icon, row.icon);
      // Comparing rgb() ignores alpha, and QColor built from a QRgb here is opaque.
      QCOMPARE(w.iconColor.rgb(), QColor(row.color).rgb());
      QCOMPARE(w.iconSize, row.wideSize);
      QCOMPARE(t.iconSize, 48);
      QCOMPARE(w.iconQuarterTurns, row.quarterTurns);
      QCOMPARE(w.labelFontSize, 9.0);
      QVERIFY(!w.circular);
    }
    // Margins: 12 px towards the window's sides in the wide layout, towards the block's edges in the tall one.
    QCOMPARE(wide.button(PrompterActions::previousBookmark)->options().margin, QMargins(12, 6, 6, 6));
    QCOMPARE(wide.button(PrompterActions::nextBookmark)->options().margin, QMargins(6, 6, 12, 6));
    // In the tall block scrollDown gets 12 on its left and top, skipUp 12 on its right and bottom,
    // and previousScript 12 on its top and bottom.
    QCOMPARE(tall.button(PrompterActions::scrollDown)->options().margin, QMargins(12, 12, 6, 6));
    QCOMPARE(tall.button(PrompterActions::skipUp)->options().margin, QMargins(6, 6, 12, 12));
    QCOMPARE(tall.button(PrompterActions::previousScript)->options().margin, QMargins(6, 12, 6, 12));

    const RemoteButtonOptions& wideToggle = wide.panel->togglePauseButton()->options();
    const RemoteButtonOptions& tallToggle = tall.panel->togglePauseButton()->options();
    QVERIFY(!wideToggle.circular);
    QVERIFY(tallToggle.circular);
    // The wide ring is spaced 128 px at the sides and 36 px above and below; the tall one is
    // circular, with 64 px all round.
    QCOMPARE(wideToggle.ringSpacing, std::optional<QMargins>(QMargins(128, 36, 128, 36)));
    QCOMPARE(tallToggle.ringSpacing, std::optional<QMargins>(QMargins(64, 64, 64, 64)));
    QCOMPARE(wideToggle.iconSize, 48);
    QCOMPARE(tallToggle.iconSize, 72);
    QCOMPARE(tallToggle.labelFontSize, 18.0);
    // It lies over the scroll block: the same area as the four scroll buttons together.
    const QRect scrollBlock = wide.button(PrompterActions::scrollDown)->geometry().united(
        wide.button(PrompterActions::skipUp)->geometry());
    // The toggle's geometry must equal the union of the scrollDown and skipUp rectangles exactly.
    QCOMPARE(wide.panel->togglePauseButton()->geometry(), scrollBlock);
  }

  // The play/pause face follows the active script's state when the controller says so.
  void togglePauseFaceFollowsState() {
    Remote r(QSize(420, 860));
    UpdateHub hub;
    r.panel->subscribe(&hub);
    RemoteButton* toggle = r.panel->togglePauseButton();
    // With paused true the face is play, green 0x66BB6A, with the start label.
    QCOMPARE(toggle->options().icon, QString("play_arrow"));
    QCOMPARE(toggle->options().label, tr_("prompterPanelToggleStart"));
    QCOMPARE(toggle->options().iconColor.rgb(), QColor(0x66BB6A).rgb());
    r.save("remote-panel-tall-paused.png");
    r.paused = false;
    // An unrelated dirty id must not refresh the face: it stays play although paused is now false.
    hub.update(QStringLiteral("widgetIdSomethingElseDirty"));
    QCOMPARE(toggle->options().icon, QString("play_arrow"));
    // Only the toggle's own id makes the panel ask again; it then shows pause, in red 0xEF5350,
    // with the pause label.
    hub.update(QStringLiteral("widgetIdTogglePauseButtonDirty"));
    QCOMPARE(toggle->options().icon, QString("pause"));
    QCOMPARE(toggle->options().label, tr_("prompterPanelTogglePause"));
    QCOMPARE(toggle->options().iconColor.rgb(), QColor(0xEF5350).rgb());
  }

  // Turning the device rebuilds the other layout, with a fresh control box.
  void switchesLayoutOnResize() {
    Remote r(QSize(1280, 720));
    QVERIFY(r.panel->wideLayout());
    r.panel->resize(420, 860);
    // Flushes the deferred deletes, so the wide build's retired widgets no longer count as
    // children.
    r.settle();
    QVERIFY(!r.panel->wideLayout());
    QCOMPARE(r.builds, 2);
    // Eleven RemoteButtons and two icon buttons mean the rebuild left nothing behind.
    QCOMPARE(r.panel->findChildren<RemoteButton*>().size(), gridActions.size() + 1);
    QCOMPARE(r.panel->findChildren<PrompterIconButton*>().size(), 2);
    // 440 by 880 stays tall, so no rebuild happens and builds stays at 2.
    r.panel->resize(440, 880);
    QCOMPARE(r.builds, 2);
  }

  void controlBoxSitsOnTopAtItsSide_data() {
    QTest::addColumn<bool>("right");
    QTest::newRow("left") << false;
    QTest::newRow("right (macOS)") << true;
  }

  void controlBoxSitsOnTopAtItsSide() {
    QFETCH(bool, right);
    Remote r(QSize(1000, 700), right);
    QVERIFY(QTest::qWaitForWindowExposed(r.panel.get()));
    auto* close = r.panel->findChild<PrompterIconButton*>("closeButton");
    QVERIFY(close);
    const QRect at(close->mapTo(r.panel.get(), QPoint()), close->size());
    QCOMPARE(at.top(), 0);
    // On the right the box must end past x 800 of the 1000-wide window; on the left it must start
    // at x 0; both must start at the top.
    QCOMPARE(right ? at.right() > 800 : at.left() == 0, true);
    // Every grid button starts at or below the close button's bottom edge, so none sits under the
    // control box.
    for (PrompterActions action : gridActions) QVERIFY(r.button(action)->geometry().top() >= at.bottom());
  }

  // In the light mode the buttons take the applied theme's dark, normal and light base colours.
  void lightModeTakesTheThemesBaseColors_data() {
    QTest::addColumn<int>("name");
    QTest::addColumn<QList<QColor>>("colors");
    // Each row gives the theme's dark, normal and light base colours in the order _getColors
    // returns them.
    QTest::newRow("blue") << int(AppThemeName::blue) << QList<QColor>{QColor(0x2765A8), QColor(0x2465DF), QColor(0x45A5F3)};
    QTest::newRow("green") << int(AppThemeName::green) << QList<QColor>{QColor(0x215017), QColor(0x44972A), QColor(0x61D13E)};
    QTest::newRow("yellow") << int(AppThemeName::yellow) << QList<QColor>{QColor(0xA47D28), QColor(0xF3AA3C), QColor(0xF7D949)};
  }

  void lightModeTakesTheThemesBaseColors() {
    QFETCH(int, name);
    QFETCH(QList<QColor>, colors);
    AppThemes::setCurrentTheme(AppThemes::getThemeData(AppThemeName(name)));
    // Each keeps the theme colour's hue, taken only as far as the labels on it need to read.
    const QList<QColor> light = RemoteButton::_getColors(ThemeMode::light);
    QCOMPARE(light.size(), colors.size());
    // The label colour is made opaque so that the contrast is measured against a solid colour.
    QColor label = AppThemes::currentTheme().onPrimary;
    label.setAlpha(255);
    for (qsizetype i = 0; i < colors.size(); ++i) {
      // Each light colour must reach textRatio against the label, keep its hue within 12 of the
      // theme colour, and stay exactly the theme colour where that already reaches textTarget.
      const double ratio = ReadableColors::contrastRatio(light[i], label);
      QVERIFY2(ratio >= ReadableColors::textRatio, qPrintable(QStringLiteral("%1 on %2: %3").arg(label.name(), light[i].name()).arg(ratio)));
      QVERIFY2(qAbs(light[i].hslHue() - colors[i].hslHue()) <= 12, qPrintable(light[i].name() + QLatin1Char(' ') + colors[i].name()));
      if (ReadableColors::contrastRatio(colors[i], label) >= ReadableColors::textTarget) QCOMPARE(light[i], colors[i]);
    }
    // Dark mode ignores the theme and gives the fixed dark colours.
    QCOMPARE(RemoteButton::_getColors(ThemeMode::dark), RemoteButton::darkColors());
    AppThemes::setCurrentTheme(AppThemes::getThemeData());
  }

  // The panel covers its parent from the start and through every resize.
  void coversItsParent() {
    QWidget window;
    window.resize(1280, 720);
    // With empty callbacks and the window as parent, the panel must cover the window's rect even
    // before it is shown.
    auto* panel = new RemotePanel({}, {}, {}, &window);
    QCOMPARE(panel->geometry(), window.rect());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // After each resize the geometry must match the window and wideLayout must agree with the
    // static isWideLayout for that size.
    for (const QSize size : {QSize(700, 900), QSize(1600, 900)}) {
      window.resize(size);
      QCOMPARE(panel->geometry(), QRect(QPoint(), size));
      QCOMPARE(panel->wideLayout(), RemotePanel::isWideLayout(size));
    }
  }

  // Light theme: the buttons take the theme's colours and the play/pause ring stays dark grey;
  // every other mode paints the dark greys.
  void colorsFollowTheThemeMode() {
    Remote r(QSize(1280, 720));
    RemoteButton* scroll = r.button(PrompterActions::scrollDown);
    const QList<QColor> theme = RemoteButton::_getColors(ThemeMode::light);
    QCOMPARE(theme.size(), 3);
    // The pixel check below reuses this bound: the light surface must read as strongly blue.
    QVERIFY(theme[1].blue() > 0x80);
    // Both dark and system modes give the dark colours.
    QCOMPARE(scroll->_getColors(ThemeMode::dark), RemoteButton::darkColors());
    QCOMPARE(scroll->_getColors(ThemeMode::system), RemoteButton::darkColors());
    // One gradient stop for each of the three colours.
    QCOMPARE(RemoteButton::_getStops(), (QList<qreal>{0, 0.75, 1}));

    // With a controller registered, the argumentless _getColors follows its appSettings.themeMode;
    // cleanup removes the controller.
    auto* controller = ServiceRegistry::instance().put(std::make_unique<GlobalController>());
    controller->appSettings.themeMode = ThemeMode::light;
    QCOMPARE(scroll->_getColors(), theme);
    QImage light = r.panel->grab().toImage();
    r.save("remote-panel-wide-light.png");
    RemoteButton* toggle = r.panel->togglePauseButton();
    // 36 is the wide ring's vertical spacing, so 5 px below that falls on the ring, which must
    // stay below 0x40 in every channel even in light mode.
    const QPoint ringPoint = toggle->mapTo(r.panel.get(), QPoint(toggle->width() / 2, 36 + 5));
    const QColor ring = light.pixelColor(ringPoint);
    QVERIFY2(ring.red() < 0x40 && ring.green() < 0x40 && ring.blue() < 0x40, qPrintable(ring.name()));
    // A point 20 px above the scroll button's bottom edge at its centre: blue above 0x80 in light
    // mode, below 0x40 in dark mode.
    const QPoint surfacePoint = scroll->mapTo(r.panel.get(), QPoint(scroll->width() / 2, scroll->height() - 20));
    QVERIFY(light.pixelColor(surfacePoint).blue() > 0x80);

    controller->appSettings.themeMode = ThemeMode::dark;
    QCOMPARE(scroll->_getColors(), RemoteButton::darkColors());
    // No repaint is requested: the new grab after switching the mode must already show the dark
    // surface.
    const QImage dark = r.panel->grab().toImage();
    QVERIFY(dark.pixelColor(surfacePoint).blue() < 0x40);
    r.save("remote-panel-wide-dark.png");
    // The remaining saves record the tall layout in both modes, with no checks.
    r.panel->resize(420, 860);
    r.save("remote-panel-tall-dark.png");
    controller->appSettings.themeMode = ThemeMode::light;
    r.save("remote-panel-tall-light.png");
  }
};

QTEST_MAIN(TestRemotePanel)
#include "tst_remote_panel.moc"
