/*
 * Drives the prompter page widget against a fake page model and checks both what the model
 * receives and what the page draws. The Screen fixture lays out a script on the fake, optionally
 * adjusts the model, then builds and shows a 1280x720 PrompterPage on it. Each test then acts
 * through clicks, keys, wheel events, direct model changes and hub updates, and reads back
 * recorded commands, panel state, toggles and restarts from the fake. Static helpers of the text
 * painter are called directly on a ScriptLayoutResult. Grabbed pictures are saved as artifacts and
 * measured for ink and contrast, which relies on initTestCase having loaded translations and
 * applied the default theme.
 */
#include <QCursor>
#include <QAction>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <QtTest>
#include "globals/widgets/custom_gesture_listener.h"
#include "globals/widgets/slide_panel.h"
#include "globals/widgets/slide_panel_button.h"
#include "globals/widgets/slide_panel_card.h"
#include "globals/widgets/slide_panel_grabber.h"
#include "modules/prompter/fake_prompter_page_model.h"
#include "globals/models/input_commands.h"
#include "modules/prompter/prompter_page.h"
#include "modules/prompter/widgets/prompter_icon_button.h"
#include "modules/prompter/widgets/prompter_indicators.h"
#include "modules/prompter/script_layout_result.h"
#include "globals/widgets/app_scaffold.h"
#include "modules/prompter/widgets/prompter_loading_view.h"
#include "modules/prompter/widgets/prompter_spinner.h"
#include "core/fake_prompts.h"
#include "core/utils/theme_applier.h"
#include "core/values/app_themes.h"
#include "modules/prompter/widgets/prompter_line_cache.h"
#include "modules/prompter/widgets/prompter_text_painter.h"
#include "modules/prompter/widgets/prompter_view.h"
#include "modules/prompter/widgets/remote_panel.h"
#include "support/picture_contrast.h"
#include "support/accessible_walk.h"
#include "support/test_support.h"
#include "translations/app_translations.h"

using Side = PrompterPageModel::SlidePanelSide;
using Hover = PrompterPageModel::HoverButton;

namespace {
// Answers a copy of the most recent command the fake recorded when it is a PanelInputCommand; an
// empty list or a last command of another kind (keyboard or gesture input) gives nullopt. Callers
// that dereference the result at once depend on the action they just performed having sent a panel
// command.
std::optional<PanelInputCommand> lastPanel(const FakePrompterPageModel& model) {
  if (model.commands.empty()) return std::nullopt;
  auto panel = std::dynamic_pointer_cast<const PanelInputCommand>(model.commands.back());
  if (!panel) return std::nullopt;
  return *panel;
}

// Declared ahead of Screen's definition so the helper can take a Screen by reference; it is
// defined further down, after drawnIn.
struct Screen;
bool page_grab_ok(Screen& s, QMenu* menu);

// The model is declared before the page, so it is built first and destroyed after the page, which
// is constructed with the model's address and keeps using it.
struct Screen {
  FakePrompterPageModel model;
  std::unique_ptr<PrompterPage> page;

  // The script is laid out before setup runs, and setup may lay it out again with other
  // properties; all of this happens before the page is built, so any model state the page must see
  // at construction belongs in setup and not after the constructor.
  explicit Screen(bool reversed = false, std::function<void(FakePrompterPageModel&)> setup = {}) {
    model.layOut(200, 100, reversed);
    if (setup) setup(model);
    page = std::make_unique<PrompterPage>(&model);
    page->resize(1280, 720);
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page.get()));
    // Runs events queued by show so layout and deferred work settle before a test reads geometry
    // or paints.
    QCoreApplication::processEvents();
  }
  // Saves the page's picture and answers it, for the checks of what it must show.
  QImage save(const QString& name) {
    // grab renders the page and its children into a pixmap, not the screen; a failed save only
    // warns, so the picture checks still run on the returned image.
    const QImage shot = page->grab().toImage();
    if (!shot.save(TestSupport::artifactPath(name))) qWarning("could not save %s", qPrintable(name));
    return shot;
  }
};

// What `part` shows in the page's picture `shot` is drawn: at least `ink` pixels stand out from its
// ground by `ratio` (4.5:1 as a text should, 3:1 for icons). A blank or see-through part fails.
QString drawnIn(const QImage& shot, const QWidget* page, const QWidget* part, int ink, double ratio = 4.5) {
  // An empty answer means the part passed; any other text is the failure message for QVERIFY2.
  if (!part) return QStringLiteral("missing");
  // The part's rectangle in page coordinates, matching the page grab; mapTo expects part to be a
  // descendant of page.
  const QRect area(part->mapTo(page, QPoint(0, 0)), part->size());
  const int inked = TestSupport::inkedPixels(shot, area, ratio);
  // For example, with ink 5000 a text view showing 4800 contrasting pixels fails with a message
  // naming its object name and both counts.
  return inked >= ink ? QString()
                      : QStringLiteral("%1: %2 pixels stand out, %3 wanted").arg(part->objectName()).arg(inked).arg(ink);
}
// The page with the open menu drawn where it stands.
bool page_grab_ok(Screen& s, QMenu* menu) {
  // An open QMenu is its own top-level popup, so the page grab lacks it; its own grab is painted
  // over the page at its global position mapped into page coordinates. Answers whether the saved
  // artifact was written.
  QImage image = s.page->grab().toImage();
  QPainter p(&image);
  p.drawPixmap(s.page->mapFromGlobal(menu->pos()), menu->grab());
  p.end();
  return image.save(TestSupport::artifactPath(QStringLiteral("prompter-menu.png")));
}
}  // namespace

// Each private slot is a test that QtTest runs in declaration order; a slot ending in _data
// supplies the rows for the slot of the same name.
class TestPrompterPage : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // Runs once before every test; the theme applied here is also the one loadingViews restores
  // after switching themes.
  void initTestCase() {
    TestSupport::loadTranslations();
    ThemeApplier::apply(AppThemes::getThemeData());
  }
  void visibleLinesBySearch_data();
  void visibleLinesBySearch();
  void paintsOnlyVisibleLines();
  void mirroredLayout();
  void cueMarkerClearOfTheGrabber_data();
  void cueMarkerClearOfTheGrabber();
  void voiceScrollTextStartsBelowTheControlBox();
  void percentageText_data();
  void percentageText();
  void indicatorItems();
  void panelButtonsSendTheirActions();
  void controlBoxAndInputSources();
  void everyControlIsNamedForAScreenReader();
  void hoverOpacities();
  void menus();
  void panelsRememberTheirState();
  void remoteLayout();
  void remoteLayoutCoversTheWindow();
  void wheelOverPanelsLeavesTheSpeed();
  void hostShowsTextAndCloseOnly();
  void loadingViews_data();
  void loadingViews();
  void rebuildsOnGeneralUpdate();
};

void TestPrompterPage::visibleLinesBySearch_data() {
  // Top and bottom of the viewport in script coordinates, and the expected half-open range [first,
  // last) of line indices that reach into it.
  QTest::addColumn<double>("top");
  QTest::addColumn<double>("bottom");
  QTest::addColumn<int>("first");
  QTest::addColumn<int>("last");
  // Lines of 100 px from 0: [0,100), [100,200), ... ten of them.
  QTest::newRow("start") << 0.0 << 250.0 << 0 << 3;
  QTest::newRow("inside a line") << 150.0 << 310.0 << 1 << 4;
  QTest::newRow("on a boundary") << 200.0 << 400.0 << 2 << 4;
  QTest::newRow("past the end") << 950.0 << 2000.0 << 9 << 10;
  // A viewport entirely below the script gives the empty range 10 to 10.
  QTest::newRow("beyond") << 1200.0 << 1500.0 << 10 << 10;
}

void TestPrompterPage::visibleLinesBySearch() {
  QFETCH(double, top);
  QFETCH(double, bottom);
  std::vector<LineRecord> lines(10);
  for (int i = 0; i < 10; ++i) {
    lines[size_t(i)].yPos = i * 100.0;
    lines[size_t(i)].height = 100.0;
  }
  // Only the answered range is checked against the table, not how the lines are searched.
  const auto [first, last] = PrompterTextPainter::visibleLines(lines, top, bottom);
  QTEST(first, "first");
  QTEST(last, "last");
}

void TestPrompterPage::paintsOnlyVisibleLines() {
  Screen s;
  // The page gives the model a scroll hook only while it shows the prompter; the position and
  // viewport checks go through it.
  QVERIFY(s.model.hook);
  const auto& lines = s.model.result->lines;
  QVERIFY(lines.size() > 150);
  const double pos = lines[100].yPos + 10;
  s.model.hook->jumpTo(pos);
  QCOMPARE(s.page->view()->position(), pos);
  // Without voice scroll the viewport is the full remote view height; compare
  // voiceScrollTextStartsBelowTheControlBox, where the control box height is taken off.
  QCOMPARE(s.model.hook->viewportHeight(), s.model.result->remoteViewSize.height());
  // repaint paints synchronously, so lastPaintedLines reflects the position just set.
  s.page->view()->repaint();
  const auto [first, last] = s.page->view()->lastPaintedLines();
  // Exactly the lines that reach into the viewport, a handful out of hundreds.
  int expectedFirst = -1, expectedLast = -1;
  // A line reaches into the viewport when its bottom lies below pos and its top above pos plus the
  // viewport height; the expected end is exclusive, as with visibleLines.
  for (int i = 0; i < int(lines.size()); ++i) {
    const auto& l = lines[size_t(i)];
    if (l.yPos + l.height > pos && l.yPos < pos + s.model.hook->viewportHeight()) {
      if (expectedFirst < 0) expectedFirst = i;
      expectedLast = i + 1;
    }
  }
  QCOMPARE(first, expectedFirst);
  QCOMPARE(last, expectedLast);
  // Proves only a handful of the more than 150 lines were painted.
  QVERIFY(last - first < 12);
  const QImage shot = s.save(QStringLiteral("prompter-playing.png"));
  // The lines are drawn: several lines of large letters.
  const QString drawn = drawnIn(shot, s.page.get(), s.page->view(), 5000);
  QVERIFY2(drawn.isEmpty(), qPrintable(drawn));
}

void TestPrompterPage::mirroredLayout() {
  Screen s(true);
  const ScriptLayoutResult& layout = *s.model.result;
  QVERIFY(layout.isReversed);
  // Each line flips about its own centre: its left edge lands on its right edge.
  const QTransform t = PrompterTextPainter::lineTransform(layout, 800, 100);
  QCOMPARE(t.map(QPointF(0, 30)), QPointF(800, 30));
  QCOMPARE(t.map(QPointF(200, 30)), QPointF(600, 30));
  // The cue marker stands right of the list and points the other way; the right margin comes first.
  const auto cols = PrompterTextPainter::columns(layout);
  // Mirrored, the list comes first from the right margin and the cue marker lies to its right; the
  // plain copy below shows the opposite arrangement starting at the left margin.
  QVERIFY(cols.cueMarker.left() >= cols.list.right());
  QCOMPARE(cols.list.left(), layout.rightMargin);
  // A copy differing only in isReversed, to paint the same frame unmirrored.
  ScriptLayoutResult plain = layout;
  plain.isReversed = false;
  const auto plainCols = PrompterTextPainter::columns(plain);
  QVERIFY(plainCols.cueMarker.right() <= plainCols.list.left());
  QCOMPARE(plainCols.cueMarker.left(), layout.leftMargin);
  // Text painted mirrored is the plain frame's text flipped: compare a row of ink.
  s.model.hook->jumpTo(layout.lines[20].yPos);
  s.page->view()->repaint();
  const QString drawn = drawnIn(s.save(QStringLiteral("prompter-mirrored.png")), s.page.get(), s.page->view(), 5000);
  QVERIFY2(drawn.isEmpty(), qPrintable(drawn));
  QImage mirrored(layout.remoteViewSize.toSize(), QImage::Format_ARGB32_Premultiplied);
  QImage straight = mirrored;
  {
    QPainter p(&mirrored);
    PrompterTextPainter::paint(p, layout, layout.lines[20].yPos, layout.remoteViewSize);
    QPainter q(&straight);
    // The copy still carries the layout's line matrix; it is reset so the straight frame is
    // painted without it.
    plain.matrixLine.setToIdentity();
    PrompterTextPainter::paint(q, plain, layout.lines[20].yPos, layout.remoteViewSize);
  }
  const int y = int(layout.lines[20].subLineExtents[0].yHeight / 2);
  // Offsets from `from` of pixels brighter than mid grey, that is light ink on the dark ground.
  auto inkColumns = [y](const QImage& image, int from, int to) {
    QList<int> xs;
    for (int x = from; x < to; ++x)
      if (qGray(image.pixel(x, y)) > 128) xs << x - from;
    return xs;
  };
  const int width = int(layout.lines[20].width);
  QList<int> flipped;
  // Each straight offset x is mirrored to width - 1 - x, e.g. 0 to 799 for a width of 800;
  // prepending keeps the list ascending.
  for (int x : inkColumns(straight, int(plainCols.list.left()), int(plainCols.list.left()) + width))
    flipped.prepend(width - 1 - x);
  const QList<int> ink = inkColumns(mirrored, int(cols.list.left()), int(cols.list.left()) + width);
  QVERIFY(ink.size() > 20);
  int matches = 0;
  // A match within one pixel either side allows for rounding in the flip.
  for (int x : ink) matches += flipped.contains(x) || flipped.contains(x - 1) || flipped.contains(x + 1);
  // More than nine tenths of the mirrored ink must match: with 100 ink columns at least 91.
  QVERIFY2(matches > ink.size() * 9 / 10, qPrintable(QString::number(matches)));

  // Lines blitted from the cache look like lines drawn directly, frame after frame.
  PrompterLineCache cache;
  // One position on a line's top, one 7 px into it and one 40 px into the next, so cached lines
  // are blitted at offsets inside a line too.
  for (double pos : {layout.lines[20].yPos, layout.lines[20].yPos + 7, layout.lines[21].yPos + 40}) {
    QImage direct(layout.remoteViewSize.toSize(), QImage::Format_ARGB32_Premultiplied);
    QImage cached = direct;
    QPainter a(&direct);
    PrompterTextPainter::paint(a, layout, pos, layout.remoteViewSize);
    a.end();
    QPainter b(&cached);
    PrompterTextPainter::paint(b, layout, pos, layout.remoteViewSize, &cache);
    b.end();
    int differing = 0;
    // Every second pixel each way samples a quarter of the image; a sample differs when its grey
    // levels are more than 96 apart.
    for (int y = 0; y < direct.height(); y += 2)
      for (int x = 0; x < direct.width(); x += 2)
        differing += std::abs(qGray(direct.pixel(x, y)) - qGray(cached.pixel(x, y))) > 96;
    // The limit is one in 200 samples: an 800x600 view samples 120000 pixels and allows fewer than
    // 600 differing.
    QVERIFY2(differing < direct.width() * direct.height() / 4 / 200, qPrintable(QString::number(differing)));
  }
  // Three frames filled the cache without its holding more than 12 entries.
  QVERIFY(cache.size() > 0);
  QVERIFY(cache.size() <= 12);
}

void TestPrompterPage::cueMarkerClearOfTheGrabber_data() {
  QTest::addColumn<bool>("reversed");
  QTest::addColumn<bool>("open");
  QTest::addColumn<double>("height");  // of the cue marker, in percent
  // Two layouts, two panel states and three marker heights make 12 rows, each tagged so one can be
  // singled out below.
  for (bool reversed : {false, true})
    for (bool open : {false, true})
      for (double height : {50.0, 30.0, 70.0})
        QTest::addRow("%s, panel %s, marker at %g %%", reversed ? "mirrored" : "plain", open ? "open" : "closed", height)
            << reversed << open << height;
}

// The side panel beside the cue marker keeps its grabber off the marker, open or closed, and
// nothing of it lies on the control box.
void TestPrompterPage::cueMarkerClearOfTheGrabber() {
  QFETCH(bool, reversed);
  QFETCH(bool, open);
  QFETCH(double, height);
  // The panel beside the marker: the left one for a plain layout, the right one when mirrored.
  const Side side = reversed ? Side::right : Side::left;
  FakePrompterPageModel model;
  // The properties hook sets the cue marker's vertical position before the layout is computed.
  model.layOut(200, 100, reversed, {1280, 720}, [&](Properties& props) { props.setPrompterCueMarkerVerticalPosition(height); });
  // Set before the page is built, so the panel starts in that state rather than animating to it.
  model.panelOpen[side] = open;
  PrompterPage page(&model);
  page.resize(1280, 720);
  page.show();
  QVERIFY(QTest::qWaitForWindowExposed(&page));
  SlidePanel* panel = page.slidePanel(side);
  QVERIFY(panel);
  // QTRY waits for the slide animation to reach its end state before geometry is read.
  QTRY_COMPARE(panel->status(), open ? SlidePanelAnimation::Status::inView : SlidePanelAnimation::Status::outOfView);
  const ScriptLayoutResult& layout = *model.result;
  // The marker's rectangle goes from layout coordinates through the box transform into the view,
  // then is shifted by the view's offset into page coordinates to compare with the grabber.
  const QRect marker = PrompterTextPainter::boxTransform(layout, QSizeF(page.view()->size()))
                           .mapRect(PrompterTextPainter::cueMarkerRect(layout))
                           .toAlignedRect()
                           .translated(page.view()->mapTo(&page, QPoint(0, 0)));
  QVERIFY(marker.width() >= 60);
  // Within 10 px of the page edge on the panel's side, so the marker sits where the grabber could
  // cover it.
  QVERIFY(reversed ? marker.right() >= 1270 : marker.left() <= 10);  // at the panel's edge
  const QRect grabber(panel->grabber()->mapTo(&page, QPoint(0, 0)), panel->grabber()->size());
  QVERIFY2(!marker.intersects(grabber), qPrintable(QStringLiteral("marker %1,%2 %3x%4, grabber %5,%6 %7x%8")
                                                       .arg(marker.x()).arg(marker.y()).arg(marker.width()).arg(marker.height())
                                                       .arg(grabber.x()).arg(grabber.y()).arg(grabber.width()).arg(grabber.height())));
  const QRect card(panel->card()->mapTo(&page, QPoint(0, 0)), panel->card()->size());
  const QRect box(page.controlBox()->mapTo(&page, QPoint(0, 0)), page.controlBox()->size());
  QVERIFY(!grabber.intersects(box));
  // The card is only required to stay off the control box while the panel is open.
  if (open) QVERIFY(!card.intersects(box));
  // Only one row saves a picture, keeping a single artifact.
  if (QByteArray(QTest::currentDataTag()) == "mirrored, panel closed, marker at 50 %")
    QVERIFY(page.grab().save(TestSupport::artifactPath(QStringLiteral("prompter-mirrored-marker.png"))));
}

// With voice scroll on the presenter reads from the top line down: the first line starts below the
// control box and its voice button, and the scroll engine is told the viewport left below it.
void TestPrompterPage::voiceScrollTextStartsBelowTheControlBox() {
  for (bool voice : {false, true}) {
    // Lays the script out again with the cue marker hidden, so only text ink is found in the scan
    // below.
    Screen s(false, [voice](FakePrompterPageModel& m) {
      m.voiceAvailable = voice;
      m.layOut(200, 100, false, {1280, 720}, [](Properties& props) {
        props.setPrompterShowCueMarker(false);
        props.setPrompterHorizontalMargin(HorizontalMargin{0.0, 100.0});
      });
    });
    PrompterView* view = s.page->view();
    // The script's first line at the list's top (the fake lays out with filler lines before it).
    s.model.hook->jumpTo(s.model.result->lines[size_t(s.model.result->fillerLineCount)].yPos);
    view->repaint();
    const QRect box(s.page->controlBox()->mapTo(s.page.get(), QPoint(0, 0)), s.page->controlBox()->size());
    QVERIFY(box.height() >= 48);
    // The first line's ink, in the text area alone.
    QImage text(s.page->size(), QImage::Format_ARGB32_Premultiplied);
    // Renders only the view, at its own offset within a page-sized image, so the control box and
    // panels add no ink.
    view->render(&text, view->mapTo(s.page.get(), QPoint(0, 0)), QRegion(), QWidget::RenderFlags());
    const QColor ground = s.model.result->backgroundColor;
    int top = -1;
    // Scans rows from the top for the first pixel that contrasts 3:1 with the background; that row
    // is where the first line's ink begins.
    for (int y = 0; y < text.height() && top < 0; ++y)
      for (int x = 0; x < text.width(); ++x)
        if (TestSupport::contrastRatio(QColor(text.pixel(x, y)), ground) >= 3.0) {
          top = y;
          break;
        }
    QVERIFY(top >= 0);
    const double height = s.model.result->remoteViewSize.height();
    if (!voice) {
      // Without voice scroll the text runs up under the control box, as the filler lines allow.
      QVERIFY2(top < box.bottom(), qPrintable(QString::number(top)));
      QCOMPARE(s.model.hook->viewportHeight(), height);
      continue;
    }
    QVERIFY2(top > box.bottom(), qPrintable(QStringLiteral("ink from %1, control box to %2").arg(top).arg(box.bottom())));
    // The viewport shrinks by the box height: a view 720 high with a 56-high box leaves 664 for
    // scrolling.
    QCOMPARE(s.model.hook->viewportHeight(), height - box.height());
    // The list's top moves down by the same box height.
    QCOMPARE(view->listRect().top(), double(box.height()));
    s.save(QStringLiteral("prompter-voice-first-line.png"));
  }
}

void TestPrompterPage::percentageText_data() {
  QTest::addColumn<double>("share");
  QTest::addColumn<QString>("text");
  QTest::newRow("half") << 0.5 << "50 %";
  // 0.3746 is 37.46 percent, rounded to one decimal as 37.5; whole values such as 0.5 show no
  // decimal.
  QTest::newRow("one decimal") << 0.3746 << "37.5 %";
  QTest::newRow("none") << 0.0 << "0 %";
  QTest::newRow("all") << 1.0 << "100 %";
}

void TestPrompterPage::percentageText() {
  QFETCH(double, share);
  QTEST(PrompterIndicators::percentageText(share), "text");
}

void TestPrompterPage::indicatorItems() {
  Screen s;
  PrompterIndicators* ind = s.page->indicators();
  QVERIFY(ind);
  QVERIFY(ind->showsBar());
  // The bar is a quarter of the 1280 px page, 320 px, and its share is the fake's starting
  // percentage.
  QCOMPARE(ind->barWidth(), 1280 / 4);
  QCOMPARE(ind->barShare(), 0.375);
  QCOMPARE(ind->items().size(), 2);
  QCOMPARE(ind->items().at(0).value, QStringLiteral("3"));
  QCOMPARE(ind->items().at(0).label, tr_(QStringLiteral("prompterIndicatorSpeedLabel")));
  QCOMPARE(ind->items().at(1).icon, QStringLiteral("arrow_upward"));

  // Time instead of the bar; the direction arrow turns with the movement; rebuilt by identifier.
  s.model.result->progressIndicatorType = ProgressIndicatorTypes::remainingTime;
  s.model.state->isMoveDownward = false;
  // Index 18 is shown as 19, one more than the index; remoteLayoutCoversTheWindow sees 6 shown as
  // 7.
  s.model.state->speedIndex = 18;
  // The indicators rebuild only when their update identifier is announced; the state changes above
  // alone do not reach them.
  s.model.hub.update(PrompterUpdateIds::progressIndicator);
  QVERIFY(!ind->showsBar());
  // Remaining time adds an item in front of speed and direction, three in all.
  QCOMPARE(ind->items().size(), 3);
  QCOMPARE(ind->items().at(0).value, QStringLiteral("00:03:07"));
  QCOMPARE(ind->items().at(0).label, tr_(QStringLiteral("prompterIndicatorRemainingTimeLabel")));
  QCOMPARE(ind->items().at(1).value, QStringLiteral("19"));
  QCOMPARE(ind->items().at(2).icon, QStringLiteral("arrow_downward"));
}

void TestPrompterPage::panelButtonsSendTheirActions() {
  // Only skipDown has a shortcut, so the tooltips below cover both a named key and none.
  Screen s(false, [](FakePrompterPageModel& m) { m.shortcuts[PrompterActions::skipDown] = QStringLiteral("Page Down"); });
  const QList<PrompterActions> actions{PrompterActions::scrollDown,     PrompterActions::togglePause,
                                       PrompterActions::scrollUp,       PrompterActions::skipUp,
                                       PrompterActions::skipDown,       PrompterActions::toStart,
                                       PrompterActions::toEnd,          PrompterActions::previousBookmark,
                                       PrompterActions::nextBookmark,   PrompterActions::previousScript,
                                       PrompterActions::nextScript};
  for (PrompterActions action : actions) {
    // Each button is found by its action's enum name.
    SlidePanelButton* button = s.page->panelButton(enumName(action));
    QVERIFY2(button, qPrintable(enumName(action)));
    QTest::mouseClick(button, Qt::LeftButton);
    const auto sent = lastPanel(s.model);
    // Each click must send exactly its own action, with no parameter.
    QVERIFY2(sent && sent->prompterAction == action && !sent->parameter, qPrintable(enumName(action)));
  }
  // One command per click, none sent twice or extra.
  QCOMPARE(s.model.commands.size(), size_t(actions.size()));
  QCOMPARE(s.page->panelButton(QStringLiteral("skipDown"))->toolTip(), QStringLiteral("Keyboard Shortcut: Page Down"));
  // With no shortcut the tooltip shows "(None)".
  QCOMPARE(s.page->panelButton(QStringLiteral("skipUp"))->toolTip(), QStringLiteral("Keyboard Shortcut: (None)"));

  // The play/pause face follows the active script when its identifier is announced.
  SlidePanelButton* toggle = s.page->panelButton(QStringLiteral("togglePause"));
  QCOMPARE(toggle->label(), tr_(QStringLiteral("prompterPanelToggleStart")));
  QCOMPARE(toggle->iconName(), QStringLiteral("play_circle_outline"));
  s.model.state->isPaused = false;
  // The button shows the play face while paused and the pause face once the state says playing and
  // its identifier is announced.
  s.model.hub.update(PrompterUpdateIds::togglePauseButton);
  QCOMPARE(toggle->label(), tr_(QStringLiteral("prompterPanelTogglePause")));
  QCOMPARE(toggle->iconName(), QStringLiteral("pause_circle_outline"));
  // Every button of the open panels shows its icon and label.
  const QImage shot = s.save(QStringLiteral("prompter-panels-open.png"));
  for (PrompterActions action : actions) {
    // Icon and label ink is measured at 3:1, the icon ratio, with at least 40 pixels per button.
    const QString drawn = drawnIn(shot, s.page.get(), s.page->panelButton(enumName(action)), 40, 3.0);
    QVERIFY2(drawn.isEmpty(), qPrintable(drawn));
  }
}

void TestPrompterPage::controlBoxAndInputSources() {
  Screen s(false, [](FakePrompterPageModel& m) {
    m.voiceAvailable = true;
    m.remoteAvailable = true;
  });
  auto* close = s.page->findChild<PrompterIconButton*>(QStringLiteral("prompterCloseButton"));
  QVERIFY(close);
  QCOMPARE(close->toolTip(), QStringLiteral("Keyboard Shortcut: (None)"));
  QTest::mouseClick(close, Qt::LeftButton);
  // The close button sends the close action as a panel command.
  QCOMPARE(lastPanel(s.model)->prompterAction, PrompterActions::close);

  // Left to right off macOS: close, indicators, switch, voice.
  const QList<QWidget*> items = s.page->controlBox()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
  QStringList order;
  for (QWidget* w : items) order << w->objectName();
  QCOMPARE(order, QStringList({"prompterCloseButton", "prompterIndicators", "prompterRemoteSwitch",
                               "prompterVoiceScrollButton"}));
  QVERIFY(s.page->controlBox()->geometry().left() == 0);

  auto* voice = s.page->findChild<PrompterIconButton*>(QStringLiteral("prompterVoiceScrollButton"));
  QCOMPARE(voice->iconName(), QStringLiteral("voice_over_off"));
  QTest::mouseClick(voice, Qt::LeftButton);
  // The voice button toggles mute on the model instead of sending a command.
  QCOMPARE(s.model.muteToggles, 1);
  s.model.voiceState = PrompterPageModel::VoiceScrollState::muted;
  // Setting the voice state and announcing its identifier updates the overlay and the tooltip.
  s.model.hub.update(PrompterUpdateIds::voiceScrollButton);
  QCOMPARE(voice->overlayName(), QStringLiteral("pause"));
  QCOMPARE(voice->toolTip(), tr_(QStringLiteral("voiceScrollButtonTooltipMuted")));

  // Keys anywhere in the scope and taps on the text become commands of their own kinds.
  s.model.commands.clear();
  // A key on the view becomes a keyboard input command, not a panel command.
  QTest::keyClick(s.page->view(), Qt::Key_Space);
  QCOMPARE(s.model.commands.size(), size_t(1));
  QCOMPARE(s.model.commands.back()->type(), CommandTypes::keyboardInput);
  // A click on the text becomes a tap gesture command, and the view takes focus.
  QTest::mouseClick(s.page->view(), Qt::LeftButton, {}, QPoint(640, 300));
  QCOMPARE(s.model.commands.size(), size_t(2));
  auto tap = std::dynamic_pointer_cast<const GestureInputCommand>(s.model.commands.back());
  QVERIFY(tap && tap->gestureType == InputGestureTypes::tap);
  QVERIFY(s.page->view()->hasFocus());
}

// A screen reader finds a name for every control the keyboard reaches on the running prompter, the
// text view holding the keys included, and for the close button, which shows only an icon.
void TestPrompterPage::everyControlIsNamedForAScreenReader() {
  Screen s(false, [](FakePrompterPageModel& m) {
    m.voiceAvailable = true;
    m.remoteAvailable = true;
  });
  // Lists every keyboard-reachable control without an accessible name.
  const QStringList unnamed = TestSupport::unnamedControls(s.page.get());
  QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QStringLiteral("\n"))));
  // Makes sure the walk found controls at all, so an empty list above means something.
  QVERIFY(!TestSupport::focusableControls(s.page.get()).isEmpty());
  auto* close = s.page->findChild<PrompterIconButton*>(QStringLiteral("prompterCloseButton"));
  // The close button shows only an icon, so its accessible name must come from elsewhere.
  QCOMPARE(QAccessible::queryAccessibleInterface(close)->text(QAccessible::Name), QStringLiteral("Close"));
  auto* voice = s.page->findChild<PrompterIconButton*>(QStringLiteral("prompterVoiceScrollButton"));
  QCOMPARE(QAccessible::queryAccessibleInterface(voice)->text(QAccessible::Name), voice->toolTip());
}

void TestPrompterPage::hoverOpacities() {
  Screen s(false, [](FakePrompterPageModel& m) {
    m.voiceAvailable = true;
    m.remoteAvailable = true;
  });
  auto* close = s.page->findChild<PrompterIconButton*>(QStringLiteral("prompterCloseButton"));
  auto* remote = s.page->findChild<PrompterIconButton*>(QStringLiteral("prompterRemoteSwitch"));
  auto* voice = s.page->findChild<PrompterIconButton*>(QStringLiteral("prompterVoiceScrollButton"));
  // The pointer of an earlier test may already rest on the close button.
  QCOMPARE(close->opacity(), s.model.buttonOpacity(Hover::close));
  // A fresh model rests the close button at 0.2.
  QCOMPARE(FakePrompterPageModel().buttonOpacity(Hover::close), 0.2);
  QCOMPARE(remote->opacity(), 0.5);
  QCOMPARE(voice->opacity(), 0.5);
  // The enter event is sent straight to the switch; the model records the hover and the button
  // takes opacity 1.
  QEnterEvent enter(QPointF(4, 4), QPointF(4, 4), QPointF(4, 4));
  QCoreApplication::sendEvent(remote, &enter);
  QCOMPARE(s.model.buttonOpacity(Hover::remoteSwitch), 1.0);
  QCOMPARE(remote->opacity(), 1.0);
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(remote, &leave);
  // After leaving, the switch drops to 0.2, not its starting 0.5, while the never-hovered voice
  // button keeps 0.5.
  QCOMPARE(remote->opacity(), 0.2);
  QCOMPARE(voice->opacity(), 0.5);
  // Dark background: white controls.
  QCOMPARE(close->color(), QColor(Qt::white));
}

void TestPrompterPage::menus() {
  FakePrompts prompts;
  // Installs the fake prompts globally so snackbars are captured; it is cleared at the end of the
  // test.
  Prompts::setInstance(&prompts);
  Screen s;
  // Scripts: the document's active script is preselected; an entry sends its index.
  SlidePanelButton* scripts = s.page->panelButton(QStringLiteral("scripts"));
  // It opens where the press went down, wherever the pointer is now (a touch leaves it elsewhere).
  QCursor::setPos(s.page->mapToGlobal(QPoint(900, 600)));
  const QPoint down(scripts->width() / 4, scripts->height() / 3);
  QTest::mousePress(scripts, Qt::LeftButton, {}, down);
  QMenu* menu = s.page->openMenu();
  QVERIFY(menu);
  // The popup places itself after events run, so the position is polled.
  QTRY_COMPARE(menu->pos(), scripts->mapToGlobal(down));
  QCOMPARE(menu->actions().size(), 3);
  QVERIFY(menu->actions().at(1)->isChecked());
  // The active script's entry, index 1, is both checked and the menu's active action.
  QCOMPARE(menu->activeAction(), menu->actions().at(1));
  menu->actions().at(2)->trigger();
  auto sent = lastPanel(s.model);
  QCOMPARE(sent->prompterAction, PrompterActions::toScriptWithParameter);
  // Triggering entry 2 sends its index as the one-element array [2].
  QCOMPARE(*sent->parameter, Json::array({2}));
  menu->close();
  // Waits until the page no longer reports an open menu before releasing the press.
  QTRY_VERIFY(!s.page->openMenu());
  QTest::mouseRelease(scripts, Qt::LeftButton);

  // Bookmarks: none gives an information snackbar and nothing else.
  s.model.commands.clear();
  SlidePanelButton* bookmarks = s.page->panelButton(QStringLiteral("bookmarks"));
  QTest::mouseClick(bookmarks, Qt::LeftButton);
  QVERIFY(!s.page->openMenu());
  QVERIFY(s.model.commands.empty());
  // Exactly one snackbar, with the no-bookmarks message.
  QCOMPARE(prompts.snackbars().size(), size_t(1));
  QCOMPARE(prompts.snackbars().back().message, tr_(QStringLiteral("prompterPanelBookmarksNoBookmarks")));

  // Two bookmarks with index 1 active, set before the press so the menu is built from them.
  s.model.state->bookmarkMenuItems = {{0, QStringLiteral("Intro"), nullptr}, {1, QStringLiteral("Weather"), nullptr}};
  s.model.state->activeBookmarkIndex = 1;
  QTest::mousePress(bookmarks, Qt::LeftButton);
  menu = s.page->openMenu();
  QVERIFY(menu);
  QCOMPARE(menu->actions().size(), 2);
  QCOMPARE(menu->actions().at(0)->text(), QStringLiteral("Intro"));
  QVERIFY(menu->actions().at(1)->isChecked());
  // Saves the page with the popup drawn over it.
  QVERIFY(page_grab_ok(s, menu));
  {
    // The menu's entries are drawn in it.
    const QImage shown = menu->grab().toImage();
    QVERIFY2(TestSupport::inkedPixels(shown, shown.rect(), 4.5) > 60, "a blank menu");
  }
  menu->actions().at(0)->trigger();
  sent = lastPanel(s.model);
  QCOMPARE(sent->prompterAction, PrompterActions::toBookmarkWithParameter);
  // The chosen bookmark's index, 0, is sent as the array [0].
  QCOMPARE(*sent->parameter, Json::array({0}));
  menu->close();
  Prompts::setInstance(nullptr);
}

void TestPrompterPage::panelsRememberTheirState() {
  // Only the left panel starts closed; main and right keep the fake's open state.
  Screen s(false, [](FakePrompterPageModel& m) { m.panelOpen[Side::left] = false; });
  QVERIFY(s.page->slidePanel(Side::main)->options().isOpen);
  QVERIFY(s.page->slidePanel(Side::right)->options().isOpen);
  SlidePanel* left = s.page->slidePanel(Side::left);
  QVERIFY(!left->options().isOpen);
  QCOMPARE(left->options().anchor, Anchor::left);
  // The left panel anchors left with a margin of 2 left and 4 top and bottom.
  QCOMPARE(left->options().margin, QMargins(2, 4, 0, 4));
  QVERIFY(left->options().scrollable);
  QVERIFY(!s.page->slidePanel(Side::main)->options().scrollable);
  // A grabber tap opens it and the new state goes to the model.
  QTest::mouseClick(left->grabber(), Qt::LeftButton);
  QCOMPARE(s.model.panelOpen.value(Side::left), true);
  QTest::mouseClick(s.page->slidePanel(Side::right)->grabber(), Qt::LeftButton);
  QCOMPARE(s.model.panelOpen.value(Side::right), false);
  // The bottom panel reports its height once.
  QTRY_VERIFY(s.model.panelHeight.has_value());
  QVERIFY(*s.model.panelHeight > 0);
}

void TestPrompterPage::remoteLayout() {
  // In the main profile without developer mode the remembered choice is not enough.
  {
    // Remembering the remote layout is not enough without remoteAvailable: neither the panel nor
    // its switch is built. This Screen is destroyed when the block ends.
    Screen s(false, [](FakePrompterPageModel& m) { m.remoteShown = true; });
    QVERIFY(!s.page->remotePanel());
    QVERIFY(!s.page->findChild<PrompterIconButton*>(QStringLiteral("prompterRemoteSwitch")));
  }
  Screen s(false, [](FakePrompterPageModel& m) { m.remoteAvailable = true; });
  QVERIFY(!s.page->remotePanel());
  auto* remoteSwitch = s.page->findChild<PrompterIconButton*>(QStringLiteral("prompterRemoteSwitch"));
  QCOMPARE(remoteSwitch->iconName(), QStringLiteral("drag_handle"));
  QTest::mouseClick(remoteSwitch, Qt::LeftButton);
  QVERIFY(s.model.remoteShown);
  QVERIFY(s.page->remotePanel());
  QVERIFY(s.page->remotePanel()->isVisible());
  // The remote layout's own switch goes back to the gestures.
  QPointer<RemotePanel> remote = s.page->remotePanel();
  PrompterIconButton* back = nullptr;
  // More than one switch carries this name inside the remote panel; the visible one is used.
  for (auto* b : remote->findChildren<PrompterIconButton*>(QStringLiteral("prompterRemoteSwitch")))
    if (b->isVisible()) back = b;
  QVERIFY(back);
  QCOMPARE(back->iconName(), QStringLiteral("tv"));
  QTest::mouseClick(back, Qt::LeftButton);
  QVERIFY(!s.model.remoteShown);
  QVERIFY(!s.page->remotePanel());
  // The panel disappears from the page at once, while the object itself is gone only after events
  // run.
  QTRY_VERIFY(!remote);
}

// Chosen before the prompter opens, the remote layout covers the window from the first frame,
// after every resize and after a rebuild; its own indicators follow the scroll.
void TestPrompterPage::remoteLayoutCoversTheWindow() {
  Screen s(false, [](FakePrompterPageModel& m) {
    m.remoteAvailable = true;
    m.remoteShown = true;
  });
  QVERIFY(s.page->remotePanel());
  // From the first frame the remote panel fills the page exactly.
  QCOMPARE(s.page->remotePanel()->geometry(), s.page->rect());
  {
    // The remote layout's own buttons are drawn over the window.
    const QImage shot = s.save(QStringLiteral("prompter-remote-layout.png"));
    const QString drawn = drawnIn(shot, s.page.get(), s.page->remotePanel(), 2000);
    QVERIFY2(drawn.isEmpty(), qPrintable(drawn));
  }
  // At 700 wide the remote panel takes its narrow layout.
  s.page->resize(700, 900);
  QCOMPARE(s.page->remotePanel()->geometry(), QRect(0, 0, 700, 900));
  QVERIFY(!s.page->remotePanel()->wideLayout());
  // An empty identifier list is a general update that rebuilds the screen; the panel must still
  // cover the window afterwards.
  s.model.hub.update(QStringList{});  // a restart builds the screen again
  QCOMPARE(s.page->remotePanel()->geometry(), QRect(0, 0, 700, 900));

  auto* indicators = s.page->remotePanel()->findChild<PrompterIndicators*>(QStringLiteral("prompterIndicators"));
  QVERIFY(indicators);
  QCOMPARE(indicators->barShare(), 0.375);
  s.model.percentage = 0.5;
  s.model.state->speedIndex = 6;
  // Percentage 0.5 and speed index 6 reach the remote panel's own indicators only with this
  // identifier.
  s.model.hub.update(PrompterUpdateIds::progressIndicator);
  QCOMPARE(indicators->barShare(), 0.5);
  QCOMPARE(indicators->items().first().value, QStringLiteral("7"));
  // The indicators get at least their preferred width in the narrow layout.
  QVERIFY(indicators->width() >= indicators->sizeHint().width());
}

// Over a slide panel the wheel scrolls the panel; over the text it is a command.
void TestPrompterPage::wheelOverPanelsLeavesTheSpeed() {
  Screen s;
  // At 360 px high the right panel's buttons overflow, so its scroll area gets a nonzero maximum.
  s.page->resize(1280, 360);  // the right panel's buttons no longer fit: it scrolls
  QCoreApplication::processEvents();
  s.model.commands.clear();
  auto wheelAt = [&](QWidget* target, QPoint at) {
    // Angle delta -120 is one wheel notch; the event is marked spontaneous and delivered through
    // notify, so it is handled as real input, event filters included.
    QWheelEvent event(at, target->mapToGlobal(QPointF(at)), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&event);
    qApp->notify(target, &event);
  };
  SlidePanel* right = s.page->slidePanel(Side::right);
  QVERIFY(right);
  auto* area = right->findChild<QScrollArea*>();
  QVERIFY(area && area->verticalScrollBar()->maximum() > 0);
  QWidget* button = s.page->panelButton(enumName(PrompterActions::toEnd));
  // A notch over a panel button scrolls the panel and sends no command.
  wheelAt(button, QPoint(5, 5));
  QCOMPARE(s.model.commands.size(), size_t(0));
  QVERIFY(area->verticalScrollBar()->value() > 0);
  wheelAt(s.page->panelButton(enumName(PrompterActions::togglePause)), QPoint(5, 5));
  QCOMPARE(s.model.commands.size(), size_t(0));

  // The same notch over the text becomes one scroll-wheel gesture command.
  wheelAt(s.page->view(), QPoint(640, 180));
  QCOMPARE(s.model.commands.size(), size_t(1));
  auto wheel = std::dynamic_pointer_cast<const GestureInputCommand>(s.model.commands.back());
  QVERIFY(wheel && wheel->gestureType == InputGestureTypes::scrollWheelUp);
}

void TestPrompterPage::hostShowsTextAndCloseOnly() {
  Screen s(false, [](FakePrompterPageModel& m) {
    m.mode = PrompterModes::host;
    m.voiceAvailable = true;
    m.remoteAvailable = true;
  });
  // Host mode still shows the prompter, but with no slide panels, no indicators, and the close
  // button as its only icon button, even with voice and remote available.
  QVERIFY(s.page->showsPrompter());
  QVERIFY(s.page->findChildren<SlidePanel*>().isEmpty());
  QVERIFY(!s.page->indicators());
  const auto buttons = s.page->findChildren<PrompterIconButton*>();
  QCOMPARE(buttons.size(), 1);
  QCOMPARE(buttons.first()->objectName(), QStringLiteral("prompterCloseButton"));
}

void TestPrompterPage::loadingViews_data() {
  // Mode and configure state in, the expected picture as an int, the message, and whether a
  // restart button is offered.
  QTest::addColumn<PrompterModes>("mode");
  QTest::addColumn<ConfigureStates>("state");
  QTest::addColumn<int>("picture");
  QTest::addColumn<QString>("message");
  QTest::addColumn<bool>("restart");
  using P = PrompterLoadingView::Picture;
  QTest::newRow("stand-alone loading") << PrompterModes::standAlone << ConfigureStates::loading << int(P::dualRing)
                                       << tr_("prompterStandAloneLoadingMessage") << false;
  QTest::newRow("controller loading") << PrompterModes::controller << ConfigureStates::loading << int(P::wave)
                                      << tr_("prompterControllerConnectingMessage", {"HOST42"}) << false;
  QTest::newRow("host loading") << PrompterModes::host << ConfigureStates::loading << int(P::wave)
                                << tr_("prompterHostConnectingMessage") << false;
  QTest::newRow("stand-alone resized") << PrompterModes::standAlone << ConfigureStates::screenResized
                                       << int(P::warning) << tr_("prompterWarningScreenResized") << true;
  QTest::newRow("controller resized") << PrompterModes::controller << ConfigureStates::screenResized
                                      << int(P::warning) << tr_("prompterWarningScreenResized") << true;
  // Unlike the other resized rows, the host gets no restart button.
  QTest::newRow("host resized") << PrompterModes::host << ConfigureStates::screenResized << int(P::warning)
                                << tr_("prompterWarningScreenResized") << false;
}

void TestPrompterPage::loadingViews() {
  QFETCH(PrompterModes, mode);
  QFETCH(ConfigureStates, state);
  // A fresh model is used, so the page is built directly into the loading view without showing the
  // prompter or setting a hook.
  FakePrompterPageModel model;
  model.mode = mode;
  model.configure = state;
  PrompterPage page(&model);
  page.resize(1000, 700);
  page.show();
  QVERIFY(QTest::qWaitForWindowExposed(&page));
  QVERIFY(!page.showsPrompter());
  QVERIFY(!model.hook);
  PrompterLoadingView* view = page.loadingView();
  QVERIFY(view);
  // The picture is compared as an int, matching the column type.
  QTEST(int(view->shown().picture), "picture");
  QTEST(view->shown().message, "message");
  // In the page frame of the other screens, titled and without a drawer.
  QVERIFY(view->frame());
  QCOMPARE(view->frame()->options().title, tr_(QStringLiteral("prompter")));
  QVERIFY(view->frame()->options().hideDrawer);
  QVERIFY(!view->frame()->drawer());
  QVERIFY(view->frame()->isAncestorOf(view->stopButton()));
  QFETCH(bool, restart);
  QCOMPARE(view->restartButton() != nullptr, restart);
  QTest::mouseClick(view->stopButton(), Qt::LeftButton);
  // Stop sends the same close action as the prompter's close button.
  QCOMPARE(lastPanel(model)->prompterAction, PrompterActions::close);
  if (restart) {
    QTest::mouseClick(view->restartButton(), Qt::LeftButton);
    // Restart is counted on the model rather than sent as a command.
    QCOMPARE(model.restarts, 1);
    // Side by side when wide, one above the other when narrow.
    QCOMPARE(view->stopButton()->y(), view->restartButton()->y());
    page.resize(600, 700);
    QCoreApplication::processEvents();
    QVERIFY(view->stopButton()->y() < view->restartButton()->y());
  }
  // Only this row repeats the picture in the light and dark themes.
  if (QByteArray(QTest::currentDataTag()) == "stand-alone loading") {
    // Its message and its Stop button read, in both modes.
    for (bool dark : {false, true}) {
      // The theme is applied before a new page is built, so that page takes the theme's colours.
      ThemeApplier::apply(AppThemes::getThemeData(AppThemeName::blue, dark ? Brightness::dark : Brightness::light));
      PrompterPage themed(&model);
      themed.resize(1000, 700);
      themed.show();
      QVERIFY(QTest::qWaitForWindowExposed(&themed));
      PrompterLoadingView* shown = themed.loadingView();
      QVERIFY(shown);
      auto* spinner = shown->findChild<PrompterSpinner*>();
      // The spinner's phase is fixed so every run grabs the same picture.
      if (spinner) spinner->setPhase(0.3);
      const QImage shot = themed.grab().toImage();
      QVERIFY(shot.save(TestSupport::artifactPath(QStringLiteral("prompter-loading-%1.png").arg(dark ? "dark" : "light"))));
      if (!dark) QVERIFY(shot.save(TestSupport::artifactPath(QStringLiteral("prompter-loading.png"))));
      for (QWidget* part : {shown->findChild<QWidget*>(QStringLiteral("prompterLoadingMessage")),
                            static_cast<QWidget*>(shown->stopButton())}) {
        QVERIFY(part);
        const QRect area(part->mapTo(&themed, QPoint(0, 0)), part->size());
        const QString seen = QStringLiteral("%1 %2: %3").arg(dark ? "dark" : "light", part->objectName()).arg(TestSupport::textContrast(shot, area));
        // Message and stop button each need 4.5:1 contrast and more than 40 inked pixels in both
        // themes.
        QVERIFY2(TestSupport::textContrast(shot, area) >= 4.5, qPrintable(seen));
        QVERIFY2(TestSupport::inkedPixels(shot, area, 4.5) > 40, qPrintable(seen));
      }
    }
    // Restores the default theme for later rows and tests.
    ThemeApplier::apply(AppThemes::getThemeData());
  }
  if (QByteArray(QTest::currentDataTag()) == "stand-alone resized") {
    // The warning and its message are drawn.
    const QImage shot = page.grab().toImage();
    QVERIFY(shot.save(TestSupport::artifactPath(QStringLiteral("prompter-resized.png"))));
    // The warning picture must stand out at 3:1, like an icon, and the message at 4.5:1, each with
    // at least 200 pixels.
    for (const auto& [part, ratio] : {std::pair{"prompterLoadingPicture", 3.0}, std::pair{"prompterLoadingMessage", 4.5}}) {
      const QString drawn = drawnIn(shot, &page, view->findChild<QWidget*>(QString::fromLatin1(part)), 200, ratio);
      QVERIFY2(drawn.isEmpty(), qPrintable(QString::fromLatin1(part) + QLatin1Char(' ') + drawn));
    }
  }
}

void TestPrompterPage::rebuildsOnGeneralUpdate() {
  Screen s;
  QVERIFY(s.page->showsPrompter());
  // A general update with the screen-resized state swaps the prompter for the loading view and
  // drops the hook.
  s.model.configure = ConfigureStates::screenResized;
  s.model.hub.update(QStringList{});
  QVERIFY(!s.page->showsPrompter());
  QVERIFY(!s.model.hook);
  // Back to start, the next general update rebuilds the prompter, hands the hook over again and
  // reports the page size to the model.
  s.model.configure = ConfigureStates::start;
  s.model.hub.update(QStringList{});
  QVERIFY(s.page->showsPrompter());
  QVERIFY(s.model.hook);
  QCOMPARE(s.model.lastSize, QSize(1280, 720));
}

// Creates the application and runs every test slot; the moc include is needed because the Q_OBJECT
// class is declared in this source file.
QTEST_MAIN(TestPrompterPage)
#include "tst_prompter_page.moc"
