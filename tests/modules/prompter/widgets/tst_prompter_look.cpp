// The prompter's controls over the script passing under them: the indicators stay readable over
// text of any colour, and in dark mode the slide panels are whole cards the text does not show through.
#include <QPainter>
#include <QtTest>
#include "core/utils/theme_applier.h"
#include "core/values/app_themes.h"
#include "globals/widgets/slide_panel.h"
#include "globals/widgets/slide_panel_button.h"
#include "globals/widgets/slide_panel_colors.h"
#include "globals/widgets/slide_panel_grabber.h"
#include "modules/prompter/fake_prompter_page_model.h"
#include "modules/prompter/indicator_pixels.h"
#include "modules/prompter/prompter_page.h"
#include "modules/prompter/widgets/prompter_indicators.h"
#include "modules/prompter/widgets/prompter_view.h"
#include "support/panel_pixels.h"
#include "support/picture_contrast.h"
#include "support/test_support.h"

using Side = PrompterPageModel::SlidePanelSide;

namespace {
// The contrast ratio of the lightest and the darkest pixel of the area: what lets a text drawn
// there stand out from its ground.
double contrastIn(const QImage& image, const QRect& area) {
  // Relative luminance lies between 0 and 1, hence the starting values. The ratio is (lighter +
  // 0.05) / (darker + 0.05): white beside black gives 1.05 / 0.05 = 21. An empty area leaves 0 and
  // 1 in place, giving 0.05 / 1.05, about 0.05, which fails every bound used here.
  double lightest = 0, darkest = 1;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) {
      const double l = AppThemes::relativeLuminance(QColor(image.pixel(x, y)));
      lightest = std::max(lightest, l);
      darkest = std::min(darkest, l);
    }
  return (lightest + 0.05) / (darkest + 0.05);
}

// Where a line's letters pass under the indicators, all there is under them is the letters' colour.
class Underlay : public QWidget {
 public:
  explicit Underlay(QColor color) : _color(color) {}

 protected:
  // Fills its whole rect with one colour, so every pixel under the indicators is exactly that
  // colour.
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), _color); }

 private:
  QColor _color;
};

QImage rendered(PrompterIndicators& indicators) {
  // The dark grey fill gives transparent parts of the indicators one known ground, so two renders
  // can be compared pixel for pixel.
  QImage image(indicators.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::darkGray);
  indicators.render(&image);
  return image;
}

void applyTheme(bool dark, AppThemeName name = AppThemeName::blue) {
  ThemeApplier::apply(AppThemes::getThemeData(name, dark ? Brightness::dark : Brightness::light));
}

// Where a slide panel button draws its icon and its label, in the button's own coordinates.
std::pair<QRect, QRect> iconAndLabel(const SlidePanelButton* button) {
  QFont font = button->font();
  font.setPixelSize(SlidePanelButton::labelPixelSize);
  const QFontMetrics fm(font);
  const int size = SlidePanelButton::iconSize;
  // The icon, a 2 px gap and the label are stacked and centred vertically in the button. For
  // example, a height of 60 with a 24 px icon and a 16 px font height gives a top of (60 - 42) / 2
  // = 9. The label is inset 2 px on each side.
  const int top = (button->height() - (size + 2 + fm.height())) / 2;
  return {QRect((button->width() - size) / 2, top, size, size), QRect(2, top + size + 2, button->width() - 4, fm.height())};
}

// Text lines in the given colours, the page on screen and scrolled so that text lies under the top row.
struct Screen {
  FakePrompterPageModel model;
  std::unique_ptr<PrompterPage> page;

  Screen(QRgb text, QRgb background) {
    // Sets the text and background colours and an indicator opacity of 6 before the layout is
    // made, so the page is built with them.
    model.layOut(60, 140, false, {1280, 720}, [&](Properties& props) {
      props.setPrompterDefaultTextColor(ArgbColor{text});
      props.setPrompterBackgroundColor(ArgbColor{background});
      props.setPrompterIndicatorOpacity(6);
    });
    page = std::make_unique<PrompterPage>(&model);
    page->resize(1280, 720);
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page.get()));
    // Scrolls to 10 px below the top of the fifth line.
    model.hook->jumpTo(model.result->lines[4].yPos + 10);
    // All three panels must be fully in view before any test grabs the page.
    for (Side side : {Side::main, Side::left, Side::right})
      QTRY_COMPARE(page->slidePanel(side)->status(), SlidePanelAnimation::Status::inView);
  }
};
}  // namespace

class TestPrompterLook : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase() { TestSupport::loadTranslations(); }

  void indicatorsReadOverAnyColour_data() {
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QColor>("under");
    for (bool dark : {false, true}) {
      const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
      // The theme is applied while the rows are built, because the last three colours are read
      // from the current theme of that mode.
      applyTheme(dark);
      const QList<std::pair<const char*, QColor>> unders{{"white", Qt::white},
                                                         {"black", Qt::black},
                                                         {"grey", QColor(0x80, 0x80, 0x80)},
                                                         {"their own text colour", AppThemes::getPrimaryTextColor()},
                                                         {"the theme colour", AppThemes::currentTheme().primary},
                                                         {"the light theme colour", AppThemes::currentTheme().secondary}};
      for (const auto& [name, colour] : unders)
        QTest::newRow(qPrintable(theme + QStringLiteral(" over ") + QString::fromLatin1(name))) << dark << colour;
    }
  }

  void indicatorsReadOverAnyColour() {
    QFETCH(bool, dark);
    QFETCH(QColor, under);
    applyTheme(dark);
    FakePrompterPageModel model;
    // Lays out a script so that the indicators have a position and values to show.
    model.layOut(20, 100, false, {1280, 720}, [](Properties& props) { props.setPrompterIndicatorOpacity(6); });
    Underlay underlay(under);
    underlay.resize(640, 60);
    // The indicators are a child of the underlay, which deletes them when it goes out of scope.
    auto* indicators = new PrompterIndicators(&model, &underlay);
    indicators->refresh(1280);
    indicators->move(6, 6);
    underlay.show();
    QVERIFY(QTest::qWaitForWindowExposed(&underlay));
    QVERIFY(indicators->showsBar());
    // The checks below expect exactly two cards: the speed's and the direction's.
    QCOMPARE(indicators->items().size(), 2);
    const QImage shot = underlay.grab().toImage();
    // The percentage on its bar, then the speed's and the direction's cards, each as a whole.
    QList<QRect> areas{indicators->barRect().toAlignedRect()};
    for (int i = 0; i < indicators->items().size(); ++i) areas << indicators->itemRect(i).toAlignedRect();
    for (const QRect& area : areas) {
      // Item rects are in the indicators' coordinates and the shot is in the underlay's, hence the
      // shift by the indicators' position.
      const double contrast = contrastIn(shot, area.translated(indicators->pos()));
      QVERIFY2(contrast >= 3.0, qPrintable(QStringLiteral("%1 at %2,%3").arg(contrast).arg(area.x()).arg(area.y())));
    }
    // Each value sits on a card of its own, in both modes, that hides what passes beneath it: its
    // strokes, laid down on the card at the indicators' opacity, stand out from what is right
    // beside them as a text should.
    const double opacity = 0.6;
    const QColor text = AppThemes::getPrimaryTextColor();
    for (int i = 0; i < indicators->items().size(); ++i) {
      const QRect card = indicators->itemRect(i).toAlignedRect().translated(indicators->pos());
      // The ground is sampled in a 3x3 patch near the card's left edge, at its vertical centre,
      // where no value stroke lies.
      const QColor ground = TestSupport::groundOf(shot, QRect(card.left() + 2, card.center().y() - 1, 3, 3));
      // Blends the text colour over the sampled ground at the given opacity. For example, black
      // text on a white ground at 0.6 gives 0.4 in each channel.
      const QColor ink = QColor::fromRgbF(text.redF() * opacity + ground.redF() * (1 - opacity),
                                          text.greenF() * opacity + ground.greenF() * (1 - opacity),
                                          text.blueF() * opacity + ground.blueF() * (1 - opacity));
      // A band 22 px high, starting 6 px below the card's top, holds the value's strokes.
      const QRect value(card.left(), card.top() + 6, card.width(), 22);
      int inked = 0;
      const double contrast = TestSupport::inkContrast(shot, value, ink, &inked);
      // More than 10 pixels of that ink are needed, so that the contrast is measured on real
      // strokes.
      QVERIFY2(inked > 10, qPrintable(QString::number(inked)));
      QVERIFY2(contrast >= 4.5, qPrintable(QStringLiteral("value %1: %2").arg(i).arg(contrast)));
      const QRect corner(card.left() + 2, card.center().y() - 1, 3, 3);
      // The corner must differ from the underlay colour beyond a tolerance of 8; otherwise no card
      // covers what passes beneath.
      QVERIFY2(!TestSupport::near(TestSupport::groundOf(shot, corner).rgb(), under.rgb(), 8),
               qPrintable(QStringLiteral("no card under value %1").arg(i)));
    }
  }

  void indicatorsOverTheScript_data() {
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QRgb>("text");
    QTest::addColumn<QRgb>("background");
    QTest::newRow("light, dark text on white") << false << QRgb(0xFF000000) << QRgb(0xFFFFFFFF);
    QTest::newRow("dark, white text on black") << true << QRgb(0xFFFFFFFF) << QRgb(0xFF000000);
  }

  void indicatorsOverTheScript() {
    QFETCH(bool, dark);
    QFETCH(QRgb, text);
    QFETCH(QRgb, background);
    applyTheme(dark);
    Screen s(text, background);
    PrompterIndicators* indicators = s.page->indicators();
    QVERIFY(indicators);
    const QImage shot = s.page->grab().toImage();
    QVERIFY(shot.save(TestSupport::artifactPath(QStringLiteral("prompter-indicators-over-text-%1.png").arg(dark ? "dark" : "light"))));
    // The indicators' origin in page coordinates; the grabbed shot and all the rects below are
    // measured there.
    const QPoint at = indicators->mapTo(s.page.get(), QPoint(0, 0));
    // Text passes under them here, letters and the gaps between them.
    int letters = 0;
    const QRect row(at, indicators->size());
    for (int y = row.top(); y <= row.bottom(); ++y)
      for (int x = row.right() + 1; x <= row.right() + 300; ++x) letters += shot.pixel(x, y) == text;
    QVERIFY2(letters > 0, "no text under the indicators");
    for (int i = 0; i < indicators->items().size(); ++i) {
      const double contrast = contrastIn(shot, indicators->itemRect(i).toAlignedRect().translated(at));
      QVERIFY2(contrast >= 3.0, qPrintable(QString::number(contrast)));
    }
  }

  // The worst that passes under a value: a letter of the value's own colour. The speed's digit and
  // the direction's arrow, at the default opacity, still stand out 4.5:1 from their card, over the
  // letter and beside it, the same way in both modes.
  void valuesReadOverALetterOfTheirOwnColour_data() {
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
  }

  void valuesReadOverALetterOfTheirOwnColour() {
    QFETCH(bool, dark);
    applyTheme(dark);
    // Letters take the value's own colour on the inverse ground: the hardest case for reading a
    // value.
    const QColor letter = AppThemes::getPrimaryTextColor().rgb();
    Screen s(letter.rgb(), AppThemes::getInvertPrimaryTextColor().rgb());
    PrompterIndicators* indicators = s.page->indicators();
    QVERIFY(indicators);
    QCOMPARE(indicators->items().size(), 2);
    PrompterView* view = s.page->view();
    const QPoint at = indicators->mapTo(s.page.get(), QPoint(0, 0));
    const QPoint viewAt = view->mapTo(s.page.get(), QPoint(0, 0));
    // Renders only the view, at its place on the page, onto a transparent image, so that the
    // letters under the indicators can be seen without them.
    auto textAlone = [&] {
      QImage image(s.page->size(), QImage::Format_ARGB32_Premultiplied);
      image.fill(Qt::transparent);
      view->render(&image, viewAt, QRegion(), QWidget::RenderFlags());
      return image;
    };
    const QImage alone = TestSupport::indicatorsAlone(*indicators);
    const double start = view->position();
    for (int i = 0; i < indicators->items().size(); ++i) {
      const QRect box = TestSupport::valueBox(*indicators, i);
      // The frame whose letters lie under most of the value's strokes.
      double best = start;
      int covered = -1;
      // Tries positions every 2 px over 200 px, that is 100 frames. The strict comparison keeps
      // the earliest position with the most strokes over letters; covered starts at -1, so the
      // first frame is always kept.
      for (double pos = start; pos < start + 200; pos += 2) {
        s.model.hook->jumpTo(pos);
        const QImage under = textAlone();
        const auto r = TestSupport::readValue(under, under, alone, at, box, letter);
        if (r.strokesOverLetter > covered) covered = r.strokesOverLetter, best = pos;
      }
      s.model.hook->jumpTo(best);
      const QImage under = textAlone();
      const QImage shot = s.page->grab().toImage();
      // Reads the real grab at the chosen position against the letters alone, to find which
      // strokes lie over a letter and which lie beside one.
      const auto r = TestSupport::readValue(shot, under, alone, at, box, letter);
      const QString seen = QStringLiteral("value %1: %2 px over a letter at %3:1, %4 px beside at %5:1")
                               .arg(i).arg(r.strokesOverLetter).arg(r.onLetter).arg(r.strokesOverGround).arg(r.onGround);
      // Saves an image only when a check below is about to fail.
      if (r.onLetter < 4.5 || r.onGround < 4.5)
        shot.save(TestSupport::artifactPath(QStringLiteral("prompter-value-over-letter-%1.png").arg(dark ? "dark" : "light")));
      // At least twice valueStrokes must lie over letters, or the chosen frame does not really
      // test a letter under the value.
      QVERIFY2(r.strokesOverLetter >= 2 * TestSupport::valueStrokes, qPrintable(seen));
      QVERIFY2(r.onLetter >= 4.5, qPrintable(seen));
      // The contrast beside letters is checked only when enough strokes lie there to measure it.
      if (r.strokesOverGround >= TestSupport::valueStrokes) QVERIFY2(r.onGround >= 4.5, qPrintable(seen));
    }
    // Restores the light theme, which the other tests start from.
    applyTheme(false);
  }

  // The ringed texts are kept from frame to frame: after each change the indicators look as new
  // ones made after it.
  void keptTextsFollowChanges_data() {
    QTest::addColumn<QString>("change");
    for (const char* change : {"theme", "speed", "direction", "percentage", "opacity", "time"}) QTest::newRow(change) << QString::fromLatin1(change);
  }

  void keptTextsFollowChanges() {
    QFETCH(QString, change);
    applyTheme(false);
    FakePrompterPageModel model;
    const auto layOut = [&](int opacity, ProgressIndicatorTypes type) {
      model.layOut(20, 100, false, {1280, 720}, [&](Properties& props) {
        props.setPrompterIndicatorOpacity(opacity);
        props.setPrompterProgressIndicatorType(type);
      });
    };
    // Only the time row needs the elapsed-time indicator; the other rows show a percentage.
    const ProgressIndicatorTypes type =
        change == QLatin1String("time") ? ProgressIndicatorTypes::elapsedTime : ProgressIndicatorTypes::percentage;
    layOut(8, type);
    model.percentage = 0.25;
    model.timeText = QStringLiteral("00:12");
    PrompterIndicators shown(&model);
    shown.refresh(1280);
    // The image of the kept indicators before the change.
    const QImage before = rendered(shown);
    if (change == QLatin1String("theme")) applyTheme(true);
    if (change == QLatin1String("speed")) model.state->speedIndex = 7;
    if (change == QLatin1String("direction")) model.state->isMoveDownward = !model.state->isMoveDownward;
    if (change == QLatin1String("percentage")) model.percentage = 0.5;
    // The opacity changes through a new layout with the value 3.
    if (change == QLatin1String("opacity")) layOut(3, type);
    if (change == QLatin1String("time")) model.timeText = QStringLiteral("00:13");
    shown.refresh(1280);
    PrompterIndicators fresh(&model);
    fresh.refresh(1280);
    const QImage after = rendered(shown);
    QVERIFY(after != before);
    // The refreshed indicators must differ from before and match, pixel for pixel, a new instance
    // refreshed on the same model; this shows that the kept texts follow the change.
    QCOMPARE(after, rendered(fresh));
    applyTheme(false);
  }

  // The panels' buttons read on their card in every theme and both modes: labels as a text should
  // (4.5:1), icons as a mark (3:1), at rest and while pressed; and the grabbers' chevrons on their tabs.
  void panelLabelsRead_data() {
    QTest::addColumn<bool>("dark");
    QTest::addColumn<int>("themeIndex");
    for (bool dark : {false, true})
      for (AppThemeName name : allAppThemeNames())
        QTest::newRow(qPrintable(appThemeNameToString(name) + (dark ? QStringLiteral(" dark") : QStringLiteral(" light"))))
            << dark << int(name);
  }

  void panelLabelsRead() {
    QFETCH(bool, dark);
    QFETCH(int, themeIndex);
    const auto theme = AppThemeName(themeIndex);
    applyTheme(dark, theme);
    // White text on black in dark mode and black on white in light mode, so the page matches the
    // mode.
    Screen s(dark ? 0xFFFFFFFF : 0xFF000000, dark ? 0xFF000000 : 0xFFFFFFFF);
    const QString mode = dark ? QStringLiteral("dark") : QStringLiteral("light");
    QImage shot = s.page->grab().toImage();
    QVERIFY(shot.save(TestSupport::artifactPath(QStringLiteral("prompter-panels-%1-%2.png").arg(appThemeNameToString(theme), mode))));
    int buttons = 0;
    for (Side side : {Side::main, Side::left, Side::right}) {
      SlidePanel* panel = s.page->slidePanel(side);
      for (SlidePanelButton* button : panel->card()->findChildren<SlidePanelButton*>()) {
        // Hidden buttons, disabled ones and those narrower than 8 px are skipped and not counted.
        if (!button->isVisibleTo(s.page.get()) || !button->isEnabled() || button->width() < 8) continue;
        ++buttons;
        // The ink is the panel's primary text colour, taken from the button's own palette.
        const QColor ink = SlidePanelColors::from(button->palette()).primaryText;
        const QPoint at = button->mapTo(s.page.get(), QPoint(0, 0));
        for (bool down : {false, true}) {
          if (down) {
            button->setDown(true);
            // The pressed look is grabbed again, since the shot taken before shows the button at
            // rest.
            shot = s.page->grab().toImage();
          }
          const auto [icon, label] = iconAndLabel(button);
          int inkedLabel = 0, inkedIcon = 0;
          const double onLabel = TestSupport::inkContrast(shot, label.translated(at), ink, &inkedLabel);
          const double onIcon = TestSupport::inkContrast(shot, icon.translated(at), ink, &inkedIcon);
          const QString seen = QStringLiteral("%1%2: label %3:1 (%4 px), icon %5:1 (%6 px)")
                                   .arg(button->label(), down ? QStringLiteral(" pressed") : QString())
                                   .arg(onLabel, 0, 'f', 2).arg(inkedLabel).arg(onIcon, 0, 'f', 2).arg(inkedIcon);
          QVERIFY2(inkedLabel >= 10 && onLabel >= 4.5, qPrintable(seen));
          QVERIFY2(inkedIcon >= 10 && onIcon >= 3.0, qPrintable(seen));
        }
        button->setDown(false);
        // Releases the button and grabs again, so that the next button is measured on an unpressed
        // page.
        shot = s.page->grab().toImage();
      }
      SlidePanelGrabber* grabber = panel->grabber();
      if (grabber && grabber->isVisibleTo(s.page.get())) {
        // The chevron is drawn in the onPrimary colour of the grabber's palette.
        const QColor chevron = SlidePanelColors::from(grabber->palette()).onPrimary;
        int inked = 0;
        const double contrast = TestSupport::inkContrast(
            shot, QRect(grabber->mapTo(s.page.get(), QPoint(0, 0)), grabber->size()), chevron, &inked);
        QVERIFY2(inked >= 10 && contrast >= 3.0, qPrintable(QStringLiteral("grabber %1:1 (%2 px)").arg(contrast).arg(inked)));
      }
    }
    // At least six buttons across the three panels must have been measured, so the loop cannot
    // pass by skipping them all.
    QVERIFY(buttons >= 6);
    applyTheme(false);
  }

  void panelsWholeInDarkMode() {
    applyTheme(true);
    Screen s(0xFFFFFFFF, 0xFF000000);
    const QImage shot = s.page->grab().toImage();
    QVERIFY(shot.save(TestSupport::artifactPath(QStringLiteral("prompter-panels-dark.png"))));
    // The theme's surface colour that each card's ground is compared against.
    const QRgb surface = AppThemes::currentTheme().surface.rgb();
    for (Side side : {Side::main, Side::left, Side::right}) {
      int seen = 0;
      const QString mismatch =
          TestSupport::cardGroundMismatch(shot, s.page.get(), s.page->slidePanel(side)->card(), surface, seen);
      QVERIFY2(mismatch.isEmpty(), qPrintable(QStringLiteral("panel %1 ").arg(int(side)) + mismatch));
      // More than 50 ground pixels per card must have been compared, so the check is not passed on
      // an empty sample.
      QVERIFY(seen > 50);
    }
  }
};

QTEST_MAIN(TestPrompterLook)
#include "tst_prompter_look.moc"
