// A whole prompter run through the real route: the page on the real controller, frames stepped by hand.
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QtTest>
#include "core/fake_prompts.h"
#include "core/frame_ticker.h"
#include "core/navigator.h"
#include "core/service_registry.h"
#include "core/utils/theme_applier.h"
#include "core/values/app_themes.h"
#include "core/window_manager.h"
#include "globals/controllers/app_profile.h"
#include "globals/controllers/global_controller.h"
#include "globals/models/bookmark_embed.h"
#include "globals/models/bookmark_shortcut.h"
#include "globals/models/properties.h"
#include "globals/models/universal_document.h"
#include "globals/models/voice_scroll.h"
#include "globals/widgets/slide_panel.h"
#include "globals/widgets/slide_panel_button.h"
#include "globals/widgets/slide_panel_grabber.h"
#include "modules/prompter/models/script_state.h"
#include "modules/prompter/prompter_controller.h"
#include "modules/prompter/prompter_page.h"
#include "modules/prompter/widgets/prompter_icon_button.h"
#include "modules/prompter/widgets/prompter_indicators.h"
#include "modules/prompter/widgets/prompter_text_painter.h"
#include "modules/prompter/widgets/prompter_view.h"
#include "modules/prompter/script_layout_result.h"
#include "routes/app_pages.h"
#include "modules/prompter/indicator_pixels.h"
#include "support/app_routes.h"
#include "support/picture_contrast.h"
#include "support/test_support.h"
#include "translations/app_translations.h"

namespace {
// One paragraph of a test script; a non-empty bookmark puts a bookmark embed line before the text.
struct Paragraph {
  Paragraph(QString t, QString b = {}, qint64 key = 0) : text(std::move(t)), bookmark(std::move(b)), shortcutKey(key) {}
  QString text;
  QString bookmark;  // none when empty
  // Zero means no keyboard shortcut, since scriptOps builds a BookmarkShortcut only for a non-zero
  // key; the scripts pass character keys such as 'f' and 'w'.
  qint64 shortcutKey;
};

// A script's ops, and the editor offset of each bookmark embed (the line it stands on).
Json scriptOps(const QList<Paragraph>& paragraphs, QList<int>* bookmarkOffsets) {
  // The offset counts editor characters: a bookmark embed and its newline take two, and a text
  // takes its length plus one for its newline. For example, a bookmarked 10-character paragraph at
  // offset 0 records 0 and leaves the offset at 13.
  Json ops = Json::array();
  int offset = 0;
  for (const Paragraph& p : paragraphs) {
    if (!p.bookmark.isEmpty()) {
      // The offset is recorded before the embed is pushed, so it is the embed's own position;
      // aWholeRun adds 1 to reach the text after it.
      bookmarkOffsets->append(offset);
      const auto shortcut = p.shortcutKey ? std::optional(BookmarkShortcut::keyboard(p.shortcutKey)) : std::nullopt;
      ops.push_back(Json{{"insert", BookmarkEmbed::blockEmbed(p.bookmark, shortcut)}});
      ops.push_back(Json{{"insert", "\n"}});
      offset += 2;
    }
    ops.push_back(Json{{"insert", toStd(p.text + QStringLiteral("\n"))}});
    offset += int(p.text.size()) + 1;
  }
  return ops;
}

// Counts the paints each widget receives while it is installed on the application.
class PaintCounter : public QObject {
 public:
  // Every object's events pass through the application-wide filter, so any widget's paints are
  // counted, not just those of one watched object.
  PaintCounter() { qApp->installEventFilter(this); }
  // Removing the filter here means counting stops when the counter leaves its scope.
  ~PaintCounter() override { qApp->removeEventFilter(this); }
  // Zero for a widget that was never painted, since QHash::value returns a default-constructed
  // int.
  int of(const QObject* widget) const { return _counts.value(widget); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Returning false lets the paint event still reach the widget, so counting does not change
    // what is drawn.
    if (event->type() == QEvent::Paint) ++_counts[watched];
    return false;
  }

 private:
  QHash<const QObject*, int> _counts;
};

const QString evening = QStringLiteral("Good evening and welcome to the late news, live from the city studio.");
}  // namespace

class TestPrompterRun : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase();
  void cleanupTestCase();
  void aWholeRun();

 private:
  QString documentJson();
  void save(const QString& name, QWidget* what = nullptr);
  // Each advance steps the hand-driven ticker by one frame; pending events then run once, so the
  // work queued by those ticks is handled before the caller checks the state.
  void frames(int count) {
    for (int i = 0; i < count; ++i) ticker->advance();
    QCoreApplication::processEvents();
  }
  // Null whenever the current page is not a PrompterPage, as after the prompter route pops.
  PrompterPage* page() const { return qobject_cast<PrompterPage*>(navigator->currentPage()); }
  ScriptState& state() { return controller->scriptState(); }

  FakePrompts prompts;
  std::unique_ptr<QWidget> window;
  QStackedWidget* stack = nullptr;
  std::unique_ptr<Navigator> navigator;
  // QPointer, so it reads null once the route's objects are deleted instead of dangling.
  QPointer<ManualFrameTicker> ticker;
  // Also a QPointer: the test waits for it to become null as proof that the controller went with
  // its route.
  QPointer<PrompterController> controller;
  // One list per script, in script order, of the bookmark embed offsets from scriptOps; indexed as
  // [script][bookmark] to check the offset handed back on close.
  QList<QList<int>> bookmarkOffsets;
  // Each (script, offset) pair the controller hands back through its cursor sync handler, in place
  // of a real editor.
  std::vector<std::pair<int, int>> handedBack;
};

// The properties set the opening state the run relies on: paused, at speed index 2, with the cue
// marker and both indicators shown.
QString TestPrompterRun::documentJson() {
  auto doc = UniversalDocument::empty(Properties::defaults());
  doc->properties->setPrompterInitialScrollPaused(true);
  doc->properties->setPrompterInitialSpeedIndex(2);
  doc->properties->setPrompterShowCueMarker(true);
  doc->properties->setPrompterShowSpeedIndicator(true);
  doc->properties->setPrompterShowDirectionIndicator(true);
  // The scripts carry three, two and one bookmarks; only the second script's bookmarks have keys,
  // 'f' and 'w'.
  const QList<QList<Paragraph>> scripts = {
      {{evening, QStringLiteral("Headlines")},
       {QStringLiteral("Our top story tonight: the river bridge opens after four years of building.")},
       {QStringLiteral("Thousands walked across it this morning before the first cars."), QStringLiteral("Interview")},
       {QStringLiteral("The mayor spoke to us on the bridge itself.")},
       {QStringLiteral("Markets closed higher for the third day in a row."), QStringLiteral("Markets")},
       {QStringLiteral("That is all from the newsroom for now.")}},
      {{QStringLiteral("Now the weather, and it is a bright one."), QStringLiteral("Forecast"), 'f'},
       {QStringLiteral("Sunshine for most of the region, with a light breeze from the west.")},
       {QStringLiteral("The weekend stays dry and warm."), QStringLiteral("Weekend"), 'w'},
       {QStringLiteral("Expect highs of twenty four degrees on Sunday.")},
       {QStringLiteral("Clouds return on Monday, with showers in the hills by the evening.")},
       {QStringLiteral("Take an umbrella for the school run on Tuesday morning.")},
       {QStringLiteral("The long range outlook stays mild for the time of year.")},
       {QStringLiteral("That is the weather; back to the studio.")}},
      {{QStringLiteral("In sport, the home side won the cup final."), QStringLiteral("Results")},
       {QStringLiteral("Two goals in the last ten minutes settled it.")}},
  };
  const QStringList names = {QStringLiteral("Opening"), QStringLiteral("Weather"), QStringLiteral("Sport")};
  for (int i = 0; i < scripts.size(); ++i) {
    // The new list is appended first so that &last() points at this script's own offsets when
    // scriptOps fills them.
    bookmarkOffsets.append(QList<int>());
    doc->addScript(dumpJson(scriptOps(scripts.at(i), &bookmarkOffsets.last())), names.at(i));
  }
  doc->activeScriptIndex = 0;
  return QString::fromUtf8(doc->toText());
}

void TestPrompterRun::initTestCase() {
  ThemeApplier::apply(AppThemes::getThemeData());
  TestSupport::loadTranslations();
  // Static state is reset before a new profile is set, so nothing from an earlier run is carried
  // in.
  GlobalController::resetStaticForTesting();
  GlobalController::setAppProfile(std::make_unique<AppProfile>());
  Prompts::setInstance(&prompts);
  ServiceRegistry::instance().put(std::make_unique<GlobalController>());

  window = std::make_unique<QWidget>();
  // 1280 by 720, with zero margins so that the stack fills the window; aWholeRun expects the
  // layout's view size to equal this.
  window->resize(1280, 720);
  auto* fill = new QVBoxLayout(window.get());
  fill->setContentsMargins(0, 0, 0, 0);
  stack = new QStackedWidget;
  fill->addWidget(stack);
  WindowManager::instance().attach(window.get());
  navigator = std::make_unique<Navigator>(stack);
  // Installed as the shared navigator, so code that looks it up globally drives this stack.
  Navigator::setInstance(navigator.get());

  // The application's "/prompter" route with a hand-stepped ticker; an editor stand-in below it.
  navigator->setRoutes(TestSupport::appRoutesWithManualTicker(ticker, true));
  navigator->replace(QStringLiteral("/test-editor"));
  window->show();
  QVERIFY(QTest::qWaitForWindowExposed(window.get()));
}

void TestPrompterRun::cleanupTestCase() {
  // Teardown runs in reverse of setup: shared pointers are cleared before the objects they name
  // are destroyed.
  Navigator::setInstance(nullptr);
  navigator.reset();
  WindowManager::instance().attach(nullptr);
  window.reset();
  ServiceRegistry::instance().clear();
  Prompts::setInstance(nullptr);
  GlobalController::resetStaticForTesting();
}

void TestPrompterRun::save(const QString& name, QWidget* what) {
  // Without an explicit widget, the current prompter page is grabbed.
  QWidget* target = what ? what : static_cast<QWidget*>(page());
  QVERIFY(target);
  const QImage shot = target->grab().toImage();
  QVERIFY(shot.save(TestSupport::artifactPath(name)));
  if (what) {
    // Back on the page below: its word is drawn, and nothing of the prompter is left over it.
    const int inked = TestSupport::inkedPixels(shot, shot.rect(), 4.5);
    // More than 30 inked pixels means the page's word is drawn; fewer than one percent of the area
    // means no prompter text covers it. At 1280 by 720 that cap is 9216.
    QVERIFY2(inked > 30 && inked < shot.width() * shot.height() / 100, qPrintable(QString::number(inked)));
    return;
  }
  // The script's text is drawn and reads.
  const QRect text(page()->view()->mapTo(target, QPoint(0, 0)), page()->view()->size());
  QVERIFY2(TestSupport::textContrast(shot, text) >= 4.5, qPrintable(name));
  QVERIFY2(TestSupport::inkedPixels(shot, text, 4.5) > 5000, qPrintable(name));
  // So do the speed's digit and the direction's arrow on their cards, over the letters passing
  // beneath them as beside them.
  QImage under(shot.size(), QImage::Format_ARGB32_Premultiplied);
  under.fill(Qt::transparent);
  // The view is rendered by itself onto a transparent image at the same place, so that the letters
  // lying under each indicator value can be told apart from the cards drawn over them.
  page()->view()->render(&under, text.topLeft(), QRegion(), QWidget::RenderFlags());
  // The text colour from the layout's style is passed along as the letters' colour.
  const QColor letter = controller->layout()->textStyle->color();
  PrompterIndicators* indicators = page()->indicators();
  QVERIFY(indicators && !indicators->items().isEmpty());
  const QImage alone = TestSupport::indicatorsAlone(*indicators);
  for (int i = 0; i < indicators->items().size(); ++i) {
    const auto r = TestSupport::readValue(shot, under, alone, indicators->mapTo(target, QPoint(0, 0)),
                                          TestSupport::valueBox(*indicators, i), letter);
    const QString seen = QStringLiteral("%1, value %2: %3:1 over %4 px of letters, %5:1 over %6 px beside")
                             .arg(name).arg(i).arg(r.onLetter).arg(r.strokesOverLetter).arg(r.onGround).arg(r.strokesOverGround);
    // Enough strokes must be found in total. Contrast is checked on each side only when that side
    // alone has enough strokes, so a value lying wholly over letters or wholly beside them is
    // still judged.
    QVERIFY2(r.strokesOverLetter + r.strokesOverGround >= TestSupport::valueStrokes, qPrintable(seen));
    if (r.strokesOverLetter >= TestSupport::valueStrokes) QVERIFY2(r.onLetter >= 4.5, qPrintable(seen));
    if (r.strokesOverGround >= TestSupport::valueStrokes) QVERIFY2(r.onGround >= 4.5, qPrintable(seen));
  }
}

// One sequence in which each step starts from the state the previous step left behind: the speed
// index, the position, the active script and the left panel.
void TestPrompterRun::aWholeRun() {
  navigator->push(QString::fromLatin1(PrompterController::routeName),
                  PrompterController::routeArguments(0, FullScreenMode::no, false, documentJson(),
                                                     VoiceScroll().toJsonText()));
  controller = ServiceRegistry::instance().tryFind<PrompterController>();
  QVERIFY(controller);
  // Hand-backs are recorded here instead of being sent to the editor, so the close step can check
  // them.
  controller->setCursorSyncHandler([this](int script, int offset) { handedBack.push_back({script, offset}); });
  QVERIFY(page());
  QVERIFY(page()->loadingView());

  // Open: after the start delay the text stands still at the top, paused, with its panels.
  QTRY_COMPARE_WITH_TIMEOUT(controller->configureState(), ConfigureStates::start, PrompterController::startDelayMs + 1000);
  QVERIFY(ticker && ticker->isActive());
  QVERIFY(page()->showsPrompter());
  QCOMPARE(controller->layout()->localViewSize, QSizeF(1280, 720));
  QVERIFY(controller->isScrollViewAttached());
  QVERIFY(page()->slidePanel(PrompterPageModel::SlidePanelSide::main));
  QVERIFY(page()->indicators());
  QCOMPARE(state().isPaused, true);
  QCOMPARE(state().bookmarks.size(), 3);
  // While paused, three frames must leave the position at zero.
  frames(3);
  QCOMPARE(state().pos, 0.0);
  // The left panel stands over the cue marker's column: closed by its grabber, and remembered so.
  QTest::mouseClick(page()->slidePanel(PrompterPageModel::SlidePanelSide::left)->grabber(), Qt::LeftButton);
  // The setting is stored as soon as the grabber is clicked; the panel's slide out ends later,
  // hence the retrying check that follows.
  QCOMPARE(ServiceRegistry::instance().find<GlobalController>()->appSettings.lastPrompterLeftSlidePanelOpened,
           std::optional<bool>(false));
  QTRY_VERIFY(page()->slidePanel(PrompterPageModel::SlidePanelSide::left)->status() == SlidePanelAnimation::Status::outOfView);
  QVERIFY(PrompterTextPainter::cueMarkerRect(*controller->layout()).width() > 0);
  save(QStringLiteral("prompter-run-01-open.png"));

  // Play: the bottom panel's button starts it; each frame moves it down.
  QTest::mouseClick(page()->panelButton(QStringLiteral("togglePause")), Qt::LeftButton);
  QCOMPARE(state().isPaused, false);
  QCOMPARE(page()->panelButton(QStringLiteral("togglePause"))->label(), tr_(QStringLiteral("prompterPanelTogglePause")));
  // Sixty frames of play must move the position down from zero.
  frames(60);
  const double played = state().pos;
  QVERIFY(played > 0);
  // The view follows one frame behind.
  QVERIFY(page()->view()->position() > 0 && page()->view()->position() < played);
  save(QStringLiteral("prompter-run-02-playing.png"));
  {
    // Each frame paints the text once, the indicators with it, their percentage following the scroll.
    PaintCounter paints;
    constexpr int count = 10;
    const double shownShare = page()->indicators()->barShare();
    for (int i = 0; i < count; ++i) {
      ticker->advance();
      QCoreApplication::processEvents();
      QCoreApplication::processEvents();
    }
    QCOMPARE(paints.of(page()->view()), count);
    QCOMPARE(paints.of(page()->indicators()), count);
    // The bar share must grow because the position grew over these ten frames.
    QVERIFY(page()->indicators()->barShare() > shownShare);
  }

  // Faster: the Up key twice, two steps more per frame.
  QTest::keyClick(page()->view(), Qt::Key_Up);
  QTest::keyClick(page()->view(), Qt::Key_Up);
  QCOMPARE(state().speedIndex, 4);
  QCOMPARE(controller->shownSpeed(), 5);
  frames(60);
  // The 70 frames since `played` include 60 at index 4, so the gain must beat 60 frames' worth at
  // index 2's mean speed.
  QVERIFY(state().pos - played > 60 * controller->engine().meanPixelsPerFrame(2));
  // The first indicator item shows the speed as text.
  QCOMPARE(page()->indicators()->items().at(0).value, QStringLiteral("5"));
  save(QStringLiteral("prompter-run-03-faster.png"));

  // Reverse: scroll down steps the speed to 0 and then turns the direction up.
  for (int i = 0; i < 5; ++i) QTest::mouseClick(page()->panelButton(QStringLiteral("scrollDown")), Qt::LeftButton);
  QCOMPARE(state().speedIndex, 0);
  QCOMPARE(state().isMoveDownward, false);
  const double turned = state().pos;
  frames(30);
  // Moving upward, the position falls below where it turned.
  QVERIFY(state().pos < turned);
  QCOMPARE(page()->indicators()->items().at(1).icon, QStringLiteral("arrow_downward"));
  save(QStringLiteral("prompter-run-04-reversed.png"));

  // A bookmark from the bookmarks menu: "Interview".
  QTest::mousePress(page()->panelButton(QStringLiteral("bookmarks")), Qt::LeftButton);
  QMenu* menu = page()->openMenu();
  QVERIFY(menu);
  // Three actions, one for each of the first script's bookmarks; the second is "Interview".
  QCOMPARE(menu->actions().size(), 3);
  QVERIFY(menu->actions().at(1)->text().endsWith(QStringLiteral("Interview")));
  menu->actions().at(1)->trigger();
  menu->close();
  QTest::mouseRelease(page()->panelButton(QStringLiteral("bookmarks")), Qt::LeftButton);
  QCOMPARE(state().activeBookmarkIndex, 1);
  // The jump sets the position to the bookmark's y at once, and the view reaches it after one
  // frame.
  QCOMPARE(state().pos, state().bookmarks[1].y);
  frames(1);
  QCOMPARE(page()->view()->position(), state().bookmarks[1].y);
  save(QStringLiteral("prompter-run-05-bookmark.png"));

  // The next script: a rebuilt screen on the second script, which starts at its top, paused.
  QTest::mouseClick(page()->panelButton(QStringLiteral("nextScript")), Qt::LeftButton);
  // Lets the screen rebuild for the new script finish before it is checked.
  QCoreApplication::processEvents();
  QCOMPARE(controller->activeScriptIndex(), 1);
  QVERIFY(page()->showsPrompter());
  QCOMPARE(state().isPaused, true);
  QCOMPARE(state().bookmarks.size(), 2);
  // Its own bookmark key: "w" goes to "Weekend".
  QTest::keyClick(page()->view(), Qt::Key_W);
  QCOMPARE(state().activeBookmarkIndex, 1);
  frames(2);
  QCOMPARE(page()->view()->position(), state().bookmarks[1].y);
  save(QStringLiteral("prompter-run-06-next-script.png"));

  // The rebuilt screen keeps the left panel closed.
  QVERIFY(!page()->slidePanel(PrompterPageModel::SlidePanelSide::left)->options().isOpen);

  // Close: the route pops and the editor gets the script and the offset on the "Weekend" line,
  // past its embed.
  auto* close = page()->findChild<PrompterIconButton*>(QStringLiteral("prompterCloseButton"));
  QVERIFY(close);
  QTest::mouseClick(close, Qt::LeftButton);
  QTRY_VERIFY(handedBack.size() == 1u);
  QCOMPARE(navigator->currentRoute(), QStringLiteral("/test-editor"));
  // Expected offset: in the second script "Forecast" sits at 0 (moving to 2), its 40-character
  // text to 43, and the 67-character "Sunshine" text to 111, where the "Weekend" embed lies; plus
  // 1 gives 112.
  QCOMPARE(handedBack[0], std::make_pair(1, bookmarkOffsets[1][1] + 1));
  // Retried because the controller is deleted with its route and not at once.
  QTRY_VERIFY(!controller);  // deleted with its route
  QVERIFY(!ServiceRegistry::instance().tryFind<PrompterController>());
  // The run must have raised no snackbar.
  QVERIFY(prompts.snackbars().empty());
  // The last shot checks the editor page left below the prompter.
  save(QStringLiteral("prompter-run-07-closed.png"), window.get());
}

QTEST_MAIN(TestPrompterRun)
#include "tst_prompter_run.moc"
