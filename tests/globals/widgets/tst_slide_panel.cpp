/*
 * Qt Test suite for SlidePanel. Each test builds a page of wrapped text, lays one or more panels
 * over it, then drives them by toggling, mouse clicks, enter and leave events and resizing. It
 * checks where panel, card and grabber sit at each edge, how the animation status moves from
 * inView through closing to outOfView and back, and when onOpenChanged and onPanelExtent fire.
 * Every panel reads the theme that applyTheme installs, so a theme is applied before any panel is
 * made. Panels are children of the page, and the page's unique_ptr frees them when each test ends.
 * Some tests also save screenshots to artifact paths.
 */
#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <cmath>
#include <QtTest>
#include "core/utils/theme_applier.h"
#include "core/values/app_themes.h"
#include "core/values/readable_colors.h"
#include "globals/widgets/material_icons.h"
#include "globals/widgets/slide_panel.h"
#include "globals/widgets/slide_panel_button.h"
#include "globals/widgets/slide_panel_card.h"
#include "globals/widgets/slide_panel_grabber.h"
#include "support/panel_pixels.h"
#include "support/picture_contrast.h"
#include "support/test_support.h"

using Status = SlidePanelAnimation::Status;

namespace {

// The theme as the application applies it: its palette, and the theme the panels read beside it.
const AppThemeData& applyTheme(bool dark, AppThemeName name = AppThemeName::blue) {
  // Reading currentTheme after apply hands callers the same theme object the panels draw from, so
  // colour checks compare against what was painted.
  ThemeApplier::apply(AppThemes::getThemeData(name, dark ? Brightness::dark : Brightness::light));
  return AppThemes::currentTheme();
}

// A page with some content under its panels, as a screen would have.
std::unique_ptr<QWidget> makePage(QSize size = {900, 600}, bool dark = false) {
  // The theme is applied before any widget exists, so the page's auto-filled background and every
  // panel later added to it start from its palette.
  applyTheme(dark);
  auto page = std::make_unique<QWidget>();
  page->setAutoFillBackground(true);
  auto* content = new QLabel(page.get());
  content->setWordWrap(true);
  content->setAlignment(Qt::AlignCenter);
  // Thirty copies of the sentence fill the label, so whatever edge a panel sits on, text lies
  // under it. The label is inset 40 px on every side: on the default 900x600 page it spans 820x520
  // at (40,40).
  content->setText(QString("The quick brown fox jumps over the lazy dog. ").repeated(30));
  content->setGeometry(40, 40, size.width() - 80, size.height() - 80);
  page->resize(size);
  return page;
}

// The label is the text before the first underscore and the icon is the whole name. "play_arrow"
// gives label "play" with icon "play_arrow", and "settings" gives "settings" for both. The buttons
// are made without a parent.
QList<QWidget*> buttons(const QStringList& names) {
  QList<QWidget*> list;
  for (const QString& icon : names) list << new SlidePanelButton(icon.section('_', 0, 0), icon);
  return list;
}

}  // namespace

class TestSlidePanel : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase() {
    TestSupport::loadTranslations();
    // This fails only when the icon font file exists but could not be loaded. A machine with no
    // font file at all still passes.
    QVERIFY(MaterialIcons::isAvailable() || !QFile::exists(MaterialIcons::defaultFontPath())); }

  // The rows cover all four edges with a mix of alignments, so both the vertical-edge and the
  // horizontal-edge placement rules get exercised.
  void placesAndSlidesAtEachEdge_data() {
    QTest::addColumn<Anchor>("anchor");
    QTest::addColumn<PanelAlignment>("alignment");
    QTest::newRow("left start") << Anchor::left << PanelAlignment::start;
    QTest::newRow("left center") << Anchor::left << PanelAlignment::center;
    QTest::newRow("right end") << Anchor::right << PanelAlignment::end;
    QTest::newRow("top start") << Anchor::top << PanelAlignment::start;
    QTest::newRow("bottom start") << Anchor::bottom << PanelAlignment::start;
    QTest::newRow("bottom center") << Anchor::bottom << PanelAlignment::center;
    QTest::newRow("bottom end") << Anchor::bottom << PanelAlignment::end;
  }

  void placesAndSlidesAtEachEdge() {
    QFETCH(Anchor, anchor);
    QFETCH(PanelAlignment, alignment);
    auto page = makePage();
    SlidePanelOptions o;
    o.anchor = anchor;
    o.alignment = alignment;
    o.elevation = 12;
    o.durationMs = 60;
    auto* panel = new SlidePanel(buttons({"play_arrow", "settings", "search"}), o, page.get());
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page.get()));

    // The panel and its card must touch the anchored edge. QRect::right() is left + width - 1,
    // which is why the far edges compare against size - 1. On left and right edges the panel's
    // vertical position follows the alignment. For example, center on a 600-high page with a
    // 200-high panel gives top (600 - 200) / 2 = 200.
    auto checkOpen = [&](QSize pageSize) {
      const QRect r = panel->geometry();
      const QRect card = panel->card()->geometry().translated(r.topLeft());
      switch (anchor) {
        case Anchor::left: QCOMPARE(r.left(), 0); QCOMPARE(card.left(), 0); break;
        case Anchor::right: QCOMPARE(r.right(), pageSize.width() - 1); QCOMPARE(card.right(), pageSize.width() - 1); break;
        case Anchor::top: QCOMPARE(r.top(), 0); QCOMPARE(card.top(), 0); break;
        case Anchor::bottom: QCOMPARE(r.bottom(), pageSize.height() - 1); QCOMPARE(card.bottom(), pageSize.height() - 1); break;
      }
      if (isVerticalEdge(anchor)) {
        const int expectedTop = alignment == PanelAlignment::start ? 0
                                : alignment == PanelAlignment::end ? pageSize.height() - r.height()
                                                                   : (pageSize.height() - r.height()) / 2;
        QCOMPARE(r.top(), expectedTop);
      } else {
        // On top and bottom edges the panel is expected centred whatever the alignment, including
        // the "start" and "end" rows.
        QCOMPARE(r.left(), (pageSize.width() - r.width()) / 2);
      }
      // The grabber faces the interior.
      const QRect g = panel->grabber()->geometry().translated(r.topLeft());
      if (anchor == Anchor::left) QVERIFY(g.left() > card.left());
      if (anchor == Anchor::right) QVERIFY(g.left() < card.left());
      if (anchor == Anchor::top) QVERIFY(g.top() > card.top());
      if (anchor == Anchor::bottom) QVERIFY(g.top() < card.top());
    };
    checkOpen(page->size());
    // The extent is the card's depth across the edge, without the grabber: its width on left or
    // right, its height on top or bottom.
    QCOMPARE(panel->extent(), qreal(isVerticalEdge(anchor) ? panel->card()->width() : panel->card()->height()));

    // The status changes to closing as soon as the toggle call returns. QTRY_COMPARE then polls
    // until the 60 ms animation has ended.
    panel->togglePanelVisible();
    QCOMPARE(panel->status(), Status::closing);
    QTRY_COMPARE(panel->status(), Status::outOfView);
    // Fully closed, the offset is minus the extent, so the card has moved out by exactly its own
    // depth. The chevron has turned half a circle.
    QCOMPARE(panel->offset(), -panel->extent());
    QCOMPARE(panel->chevronAngle(), M_PI);
    // Only the grabber is left, against the edge.
    const QRect pageRect = page->rect();
    const QRect card = panel->card()->geometry().translated(panel->pos());
    const QRect g = panel->grabber()->geometry().translated(panel->pos());
    // The card lies wholly off the page while the grabber lies wholly on it, flush with the
    // anchored edge.
    QVERIFY(!card.intersects(pageRect));
    QVERIFY(pageRect.contains(g));
    switch (anchor) {
      case Anchor::left: QCOMPARE(g.left(), 0); break;
      case Anchor::right: QCOMPARE(g.right(), pageRect.right()); break;
      case Anchor::top: QCOMPARE(g.top(), 0); break;
      case Anchor::bottom: QCOMPARE(g.bottom(), pageRect.bottom()); break;
    }

    panel->togglePanelVisible();
    QCOMPARE(panel->status(), Status::opening);
    QTRY_COMPARE(panel->status(), Status::inView);
    QCOMPARE(panel->chevronAngle(), 0.0);

    // Re-anchored when the page changes size.
    page->resize(700, 500);
    // The same checks against the new 700x500 size show that the panel is placed again after the
    // page is resized.
    checkOpen(page->size());
  }

  void grabberTapTogglesAndReports() {
    auto page = makePage();
    QList<bool> reported;
    SlidePanelOptions o;
    o.anchor = Anchor::right;
    // The duration is long enough for a later tap to land while the panel is still moving.
    o.durationMs = 200;
    o.onOpenChanged = [&](bool open) { reported << open; };
    auto* panel = new SlidePanel(buttons({"settings"}), o, page.get());
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page.get()));

    QTest::mouseClick(panel->grabber(), Qt::LeftButton);
    QCOMPARE(panel->status(), Status::closing);
    // onOpenChanged reports right after the tap, before the animation finishes, with the state
    // being entered.
    QCOMPARE(reported, QList<bool>{false});
    QTRY_COMPARE(panel->status(), Status::outOfView);
    QCOMPARE(panel->grabber()->chevronAngle(), M_PI);

    QTest::mouseClick(panel->grabber(), Qt::LeftButton);
    QCOMPARE(panel->status(), Status::opening);
    QCOMPARE(reported, (QList<bool>{false, true}));
    // A tap while it moves turns it back out.
    QTRY_VERIFY(panel->animationValue() < 0.9);
    QTest::mouseClick(panel->grabber(), Qt::LeftButton);
    QCOMPARE(panel->status(), Status::closing);
    QCOMPARE(reported, (QList<bool>{false, true, false}));
    QTRY_COMPARE(panel->status(), Status::outOfView);
    // Without autoHideGrabber, the grabber stays shown when the panel is closed.
    QVERIFY(!panel->isGrabberHidden());
  }

  // isOpen = false starts the panel outOfView. The panel is only toggled in code here, and the
  // count staying at 0 shows that such toggles do not call onOpenChanged, unlike grabber taps.
  void toggleHalfwayThroughOpeningGoesBackOut() {
    auto page = makePage();
    int reports = 0;
    SlidePanelOptions o;
    o.isOpen = false;
    o.durationMs = 400;
    o.onOpenChanged = [&](bool) { ++reports; };
    auto* panel = new SlidePanel(buttons({"settings"}), o, page.get());
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page.get()));
    QCOMPARE(panel->status(), Status::outOfView);

    panel->togglePanelVisible();
    QTRY_VERIFY(panel->animationValue() < 0.6);
    QCOMPARE(panel->status(), Status::opening);
    const qreal before = panel->offset();
    panel->togglePanelVisible();
    QCOMPARE(panel->status(), Status::closing);
    // Turning round does not make the card jump.
    QVERIFY(qAbs(panel->offset() - before) < panel->extent() * 0.1);
    QTRY_COMPARE(panel->status(), Status::outOfView);
    QCOMPARE(reports, 0);
  }

  void autoHiddenGrabber_data() {
    QTest::addColumn<bool>("desktop");
    QTest::newRow("desktop") << true;
    QTest::newRow("mobile") << false;
  }

  // Desktop rows expect hover to show the grabber and leaving to hide it, and taps beside it do
  // nothing. Touch rows ignore hover, and a tap beside the grabber toggles it. In both cases a tap
  // where the grabber lies opens the panel.
  void autoHiddenGrabber() {
    QFETCH(bool, desktop);
    auto page = makePage();
    QList<bool> reported;
    SlidePanelOptions o;
    o.isOpen = false;
    o.autoHideGrabber = true;
    o.nativeDesktop = desktop;
    o.durationMs = 60;
    o.onOpenChanged = [&](bool open) { reported << open; };
    auto* panel = new SlidePanel(buttons({"play_arrow", "settings", "search"}), o, page.get());
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page.get()));
    QVERIFY(panel->isGrabberHidden());
    QCOMPARE(panel->grabber()->visibility(), 0.0);

    // A point of the panel that is on screen but beside the grabber.
    const QPoint beside(panel->grabber()->geometry().center().x(), 2);
    QVERIFY(!panel->grabber()->geometry().contains(beside));

    // The enter event carries local, scene and global positions and is reused for the later
    // enters.
    QEnterEvent enter{QPointF(beside), QPointF(beside), QPointF(panel->mapToGlobal(beside))};
    if (desktop) {
      QCoreApplication::sendEvent(panel, &enter);
      QVERIFY(!panel->isGrabberHidden());
      QTRY_COMPARE(panel->grabber()->visibility(), 1.0);
      QEvent leave(QEvent::Leave);
      QCoreApplication::sendEvent(panel, &leave);
      QVERIFY(panel->isGrabberHidden());
      QTest::mouseClick(panel, Qt::LeftButton, {}, beside);  // taps beside it do nothing here
      QVERIFY(panel->isGrabberHidden());
      // On desktop the grabber is shown again here. On touch the second tap has just hidden it, so
      // the grabber tap that follows must work while the grabber is hidden.
      QCoreApplication::sendEvent(panel, &enter);
    } else {
      QCoreApplication::sendEvent(panel, &enter);
      QVERIFY(panel->isGrabberHidden());  // hovering does nothing on touch systems
      QTest::mouseClick(panel, Qt::LeftButton, {}, beside);
      QVERIFY(!panel->isGrabberHidden());
      QTest::mouseClick(panel, Qt::LeftButton, {}, beside);
      QVERIFY(panel->isGrabberHidden());
    }
    QCOMPARE(panel->status(), Status::outOfView);

    // The first tap where the grabber lies opens the panel and shows the grabber.
    QTest::mouseClick(panel->grabber(), Qt::LeftButton);
    QCOMPARE(panel->status(), Status::opening);
    QVERIFY(!panel->isGrabberHidden());
    QCOMPARE(reported, QList<bool>{true});
    QTRY_COMPARE(panel->status(), Status::inView);

    // Closing hides it again; while in view, hovering and tapping beside it change nothing.
    QTest::mouseClick(panel->grabber(), Qt::LeftButton);
    // The check comes straight after the tap, so the grabber hides as the closing starts, not once
    // it ends.
    QVERIFY(panel->isGrabberHidden());
    QCOMPARE(reported, (QList<bool>{true, false}));
    QTRY_COMPARE(panel->status(), Status::outOfView);
  }

  void hiddenGrabberNeverShowsNorTaps() {
    auto page = makePage();
    int reports = 0;
    SlidePanelOptions o;
    o.hideGrabber = true;
    o.durationMs = 60;
    o.onOpenChanged = [&](bool) { ++reports; };
    auto* panel = new SlidePanel(buttons({"settings"}), o, page.get());
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page.get()));
    QVERIFY(panel->isGrabberHidden());
    QCOMPARE(panel->grabber()->visibility(), 0.0);
    // With hideGrabber set, asking for the grabber to be visible changes nothing.
    panel->setGrabberVisible(true);
    QVERIFY(panel->isGrabberHidden());

    // A click at the centre of the hidden grabber neither toggles the panel nor reports.
    QTest::mouseClick(panel, Qt::LeftButton, {}, panel->grabber()->geometry().center());
    QCOMPARE(panel->status(), Status::inView);
    QCOMPARE(reports, 0);

    // Toggling in code still works, and the grabber stays hidden throughout.
    panel->togglePanelVisible();
    QTRY_COMPARE(panel->status(), Status::outOfView);
    QVERIFY(panel->isGrabberHidden());
  }

  void panelExtentReportedOnceWithGrabber_data() {
    QTest::addColumn<Anchor>("anchor");
    QTest::newRow("left") << Anchor::left;
    QTest::newRow("top") << Anchor::top;
  }

  void panelExtentReportedOnceWithGrabber() {
    QFETCH(Anchor, anchor);
    auto page = makePage();
    QList<qreal> extents;
    SlidePanelOptions o;
    o.anchor = anchor;
    // The key registers the panel so SlidePanel::find can look it up on the page.
    o.key = "scriptPanel";
    o.onPanelExtent = [&](qreal e) { extents << e; };
    auto* panel = new SlidePanel(buttons({"settings", "play_arrow"}), o, page.get());
    QCOMPARE(SlidePanel::find(page.get(), "scriptPanel"), panel);
    page->show();
    // The extent is reported after the page is shown, not during construction, so the test waits
    // for it.
    QTRY_COMPARE(extents.size(), 1);
    const QSize grab = SlidePanelGrabber::sizeFor(anchor);
    // The reported value includes the grabber's depth from SlidePanelGrabber::sizeFor, while
    // extent() excludes it.
    const qreal expected = isVerticalEdge(anchor) ? panel->card()->width() + grab.width()
                                                  : panel->card()->height() + grab.height();
    QCOMPARE(extents.first(), expected);
    QCOMPARE(panel->extent(), expected - (isVerticalEdge(anchor) ? grab.width() : grab.height()));

    // The sliding distance stays what was measured first.
    const qreal extent = panel->extent();
    // A wider button and a resized page change neither the sliding distance nor the number of
    // reports.
    panel->card()->findChild<SlidePanelButton*>()->setLabel("A much longer label than before");
    page->resize(800, 500);
    QCoreApplication::processEvents();
    QCOMPARE(panel->extent(), extent);
    QCOMPARE(extents.size(), 1);
  }

  // Six buttons do not fit on a 200 px page. A scrollable card gets a scroll area, the panel is
  // held to the page's height, and a scroll bar maximum above 0 shows the content overflows.
  void scrollableCardFitsAShortPage() {
    auto page = makePage({600, 200});
    SlidePanelOptions o;
    o.scrollable = true;
    auto* panel = new SlidePanel(buttons({"play_arrow", "pause", "stop", "settings", "search", "tune"}), o,
                                 page.get());
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page.get()));
    QVERIFY(panel->card()->scrollArea());
    QCOMPARE(panel->height(), 200);
    QVERIFY(panel->card()->scrollArea()->verticalScrollBar()->maximum() > 0);
  }

  void buttonCallbacks_data() {
    QTest::addColumn<bool>("withTapDown");
    QTest::newRow("tap only") << false;
    QTest::newRow("tap and tap-down") << true;
  }

  void buttonCallbacks() {
    QFETCH(bool, withTapDown);
    int taps = 0, downs = 0;
    std::function<void()> onTapDown;
    if (withTapDown) onTapDown = [&] { ++downs; };
    // The button is made on the stack with no parent. A default-constructed std::function is
    // passed when there is no tap-down callback.
    SlidePanelButton button("Start", "play_arrow", [&] { ++taps; }, onTapDown);
    button.resize(button.sizeHint());
    QTest::mousePress(&button, Qt::LeftButton);
    // With a tap-down callback, the press fires it and the release fires no tap. Without one, the
    // tap fires on release.
    QCOMPARE(downs, withTapDown ? 1 : 0);
    QCOMPARE(taps, 0);
    QTest::mouseRelease(&button, Qt::LeftButton);
    QCOMPARE(downs, withTapDown ? 1 : 0);
    QCOMPARE(taps, withTapDown ? 0 : 1);
  }

  void iconNamesAndStandIns() {
    QCOMPARE(MaterialIcons::codePoint("chevron_left"), char32_t(0xe5cb));
    // An unknown icon name yields code point 0.
    QCOMPARE(MaterialIcons::codePoint("no_such_icon"), char32_t(0));
    // This check runs only where the system's icon-font variables file is installed.
    if (QFile::exists("/usr/share/fonts-material-design-icons-iconfont/scss/_variables.scss"))
      QCOMPARE(MaterialIcons::codePoint("3d_rotation"), char32_t(0xe84d));
    // Reports whether any pixel of a 24 px black rendering has non-zero alpha.
    auto inked = [](const QString& name) {
      const QImage img = MaterialIcons::pixmap(name, 24, Qt::black).toImage();
      for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
          if (qAlpha(img.pixel(x, y)) > 0) return true;
      return false;
    };
    // An unknown name, or no font at all, still draws something rather than nothing.
    QVERIFY(inked("no_such_icon"));
    // Pointing the font at a non-existent file in the temp directory makes the font unavailable,
    // and both known names must still draw something.
    MaterialIcons::setFontPathForTesting(QDir::temp().filePath("kestrivane-missing-font.ttf"));
    QVERIFY(!MaterialIcons::isAvailable());
    QVERIFY(inked("chevron_left"));
    QVERIFY(inked("settings"));
    // The default font path is restored so later tests draw with the real font.
    MaterialIcons::setFontPathForTesting(MaterialIcons::defaultFontPath());
  }

  // In light brightness the card fades from the theme's light colour at the top to its primary
  // colour at the bottom, each only deepened as far as its white or dark labels need.
  void cardFadesFromTheLightToThePrimaryColour_data() {
    QTest::addColumn<AppThemeName>("name");
    for (AppThemeName name : {AppThemeName::blue, AppThemeName::red, AppThemeName::purple, AppThemeName::green,
                              AppThemeName::yellow})
      QTest::newRow(qPrintable(appThemeNameToString(name))) << name;
  }

  // Each theme is applied in light brightness. The expected colours are the secondary and primary
  // colours, each made readable against the onPrimary label colour.
  void cardFadesFromTheLightToThePrimaryColour() {
    QFETCH(AppThemeName, name);
    const AppThemeData& theme = applyTheme(false, name);
    auto page = std::make_unique<QWidget>();
    page->setAutoFillBackground(true);
    page->resize(400, 600);
    SlidePanelOptions o;
    o.anchor = Anchor::left;
    o.alignment = PanelAlignment::center;
    o.margin = QMargins(8, 8, 8, 8);
    auto* panel = new SlidePanel(buttons({"play_arrow", "settings", "search", "add", "remove"}), o, page.get());
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page.get()));
    const QImage shot = page->grab().toImage();
    const QRect plate = panel->card()->plateRect().toAlignedRect();
    // Sampling cornerRadius + 2 px in from the plate's left edge keeps the rounded corner out of
    // the sampled column. The rows are one pixel inside the plate's top and bottom.
    const int x = plate.left() + int(SlidePanelCard::cornerRadius) + 2;
    auto at = [&](int y) { return shot.pixelColor(panel->card()->mapTo(page.get(), QPoint(x, y))); };
    const QColor label = theme.onPrimary;
    const QColor top = ReadableColors::readableOn(theme.secondary, {label}, ReadableColors::textTarget);
    const QColor bottom = ReadableColors::readableOn(theme.primary, {label}, ReadableColors::textTarget);
    auto describe = [](const QColor& c) { return c.name(); };
    QVERIFY2(TestSupport::near(at(plate.top() + 1).rgb(), top.rgb(), 8),
             qPrintable(describe(at(plate.top() + 1)) + " at the top, not " + describe(top)));
    QVERIFY2(TestSupport::near(at(plate.bottom() - 1).rgb(), bottom.rgb(), 8),
             qPrintable(describe(at(plate.bottom() - 1)) + " at the bottom, not " + describe(bottom)));
    // Where the two colours stay apart once readable (green's meet), the card is no flat plate.
    if (!TestSupport::near(top.rgb(), bottom.rgb(), 16))
      QVERIFY2(!TestSupport::near(at(plate.top() + 1).rgb(), at(plate.bottom() - 1).rgb(), 8), "no gradient");
    QVERIFY(shot.save(TestSupport::artifactPath("slide-panel-gradient-" + appThemeNameToString(name) + ".png")));
  }

  void screenshots_data() {
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
  }

  // One panel goes on each edge. Entries are written as "Label:icon", and the bottom panel's
  // buttons get turns = 1. Screenshots are taken open and then closed.
  void screenshots() {
    QFETCH(bool, dark);
    auto page = makePage({900, 600}, dark);
    QList<SlidePanel*> panels;
    auto add = [&](Anchor a, PanelAlignment al, QStringList icons, int turns = 0) {
      SlidePanelOptions o;
      o.anchor = a;
      o.alignment = al;
      o.elevation = 12;
      o.margin = QMargins(8, 8, 8, 8);
      o.durationMs = 60;
      QList<QWidget*> controls;
      for (const QString& entry : icons)
        controls << new SlidePanelButton(entry.section(':', 0, 0), entry.section(':', 1), {}, {}, turns);
      panels << new SlidePanel(controls, o, page.get());
    };
    add(Anchor::left, PanelAlignment::start, {"Properties:settings", "Start:play_arrow"});
    add(Anchor::right, PanelAlignment::end, {"Find:search", "Replace:find_replace", "Close:close"});
    add(Anchor::top, PanelAlignment::center, {"Back:fast_rewind", "Pause:pause", "Forward:fast_forward"});
    add(Anchor::bottom, PanelAlignment::end, {"Slower:remove", "Speed:speed", "Faster:add", "Turned:flip"}, 1);
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page.get()));
    const QString suffix = dark ? "-dark" : "";
    const QImage open = page->grab().toImage();
    QVERIFY(open.save(TestSupport::artifactPath("slide-panels-open" + suffix + ".png")));
    // Dark cards are whole, in the card colour: the page's text under them does not show between the buttons.
    if (dark)
      for (SlidePanel* panel : panels) {
        int seen = 0;
        const QRgb surface = AppThemes::currentTheme().surface.rgb();
        const QString mismatch = TestSupport::cardGroundMismatch(open, page.get(), panel->card(), surface, seen);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
        QVERIFY(seen > 50);
      }
    for (SlidePanel* p : panels) p->togglePanelVisible();
    // All four panels close together. The wait ends only when every one is outOfView.
    QTRY_VERIFY(std::all_of(panels.begin(), panels.end(), [](SlidePanel* p) { return p->status() == Status::outOfView; }));
    QVERIFY(page->grab().save(TestSupport::artifactPath("slide-panels-closed" + suffix + ".png")));
  }
};

// QTEST_MAIN supplies main, creates the application object the widgets need and runs each private
// slot as a test. The moc include is needed because Q_OBJECT is declared in this .cpp file.
QTEST_MAIN(TestSlidePanel)
#include "tst_slide_panel.moc"
