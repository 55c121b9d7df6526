// Headers, rows and value cells of the settings forms, shown in real windows.
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>
#include "core/utils/theme_applier.h"
#include "core/values/app_themes.h"
#include "core/widget_prompts.h"
#include "core/widgets/line_limited_label.h"
#include "globals/controllers/app_profile.h"
#include "globals/controllers/global_controller.h"
#include "globals/widgets/app_switch.h"
#include "globals/widgets/settings_header.h"
#include "globals/widgets/settings_row.h"
#include "globals/widgets/settings_value.h"
#include "support/test_support.h"
#include "translations/app_translations.h"

// Each test builds its own windows and widgets on the stack, so only the locale, profile and theme
// are set once for all of them.
class TestSettingsRows : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() {
    AppTranslations::setCurrentLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    GlobalController::resetStaticForTesting();
    auto profile = std::make_unique<AppProfile>();
    profile->appTitle = QStringLiteral("Kestrivane");
    GlobalController::setAppProfile(std::move(profile));
    ThemeApplier::apply(AppThemes::getThemeData());
  }

  void cleanupTestCase() { GlobalController::resetStaticForTesting(); }

  // A section header shows its title upper-cased, with a divider and room for trailing views. A
  // main header keeps the title as given, has no divider, and its label spans the full width.
  void headersShowTheirTitle() {
    QWidget page;
    page.resize(600, 200);
    auto* trailing = new QPushButton(QStringLiteral("Reset"));
    SettingsHeader section(QStringLiteral("Editor Display"), {trailing}, false, QMargins(24, 24, 24, 0), false, &page);
    SettingsHeader main(QStringLiteral("Editor Display"), {}, true, {}, false, &page);
    section.setGeometry(0, 0, 600, section.sizeHint().height());
    main.setGeometry(0, 100, 600, main.sizeHint().height());
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QCOMPARE(section.label()->text(), QStringLiteral("EDITOR DISPLAY"));
    QVERIFY(section.divider());
    QCOMPARE(main.label()->text(), QStringLiteral("Editor Display"));
    QVERIFY(!main.divider());
    // The text fills the line; the trailing view sits at its right end, inside the insets.
    QCOMPARE(trailing->geometry().right(), 600 - 24 - 1);
    QVERIFY(section.label()->geometry().right() < trailing->geometry().left());
    QCOMPARE(main.label()->width(), 600);
  }

  // A label-only row hides the control it was given and has no value box, yet it still shows the
  // info button.
  void labelOnlyRowKeepsItsInfoButtonAndShowsNoValue() {
    QWidget window;
    window.resize(700, 400);
    WidgetPrompts prompts(&window);
    SettingsRow::Options o;
    o.labelOnly = true;
    o.usePrimaryTextColor = true;
    o.infoText = QStringLiteral("Why this is so.");
    auto* ignored = new AppSwitch;
    SettingsRow row(QStringLiteral("(A notice)"), ignored, o, &window);
    row.setGeometry(0, 0, 700, row.heightForWidth(700));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The prompts are installed only for this test and removed at its end, so no global pointer
    // outlives the stack object.
    Prompts::setInstance(&prompts);
    QVERIFY(row.infoButton());
    QVERIFY(!row.valueBox());
    QVERIFY(!ignored->isVisible());
    QVERIFY(row.labelView()->font().italic());
    QColor expected = AppThemes::getPrimaryTextColor();
    // The notice is drawn in the primary text colour at 75% opacity.
    expected.setAlphaF(0.75f);
    QCOMPARE(row.labelView()->palette().color(QPalette::WindowText), expected);
    // The info button follows the label and opens the information dialog with its text.
    QVERIFY(row.infoButton()->geometry().left() > row.labelView()->geometry().right());
    QTest::mouseClick(row.infoButton(), Qt::LeftButton);
    QTRY_VERIFY(prompts.topPanel());
    QVERIFY(prompts.topPanel()->findChild<QLabel*>() != nullptr);
    QStringList texts;
    for (QLabel* l : prompts.topPanel()->findChildren<QLabel*>()) texts << l->text();
    QVERIFY(texts.contains(QStringLiteral("Why this is so.")));
    QPushButton* ok = prompts.topPanel()->findChild<QPushButton*>();
    QCOMPARE(ok->text(), QStringLiteral("OK"));
    QTest::mouseClick(ok, Qt::LeftButton);
    QCOMPARE(prompts.openCount(), 0);
    Prompts::setInstance(nullptr);
  }

  void valueCellRestoreButton() {
    int restored = 0;
    // With no parent level name there is no restore button, even though a callback is given.
    SettingsValue plain(new AppSwitch, std::nullopt, [&] { ++restored; });
    QVERIFY(!plain.restoreButton());  // no parent level: only the control

    QWidget window;
    window.resize(1000, 200);
    // A parent name with no callback gives a button that names the source and stays disabled.
    SettingsValue inherited(new AppSwitch, QStringLiteral("Document"), {}, &window);
    QCOMPARE(inherited.restoreButton()->text(), QStringLiteral("Value from Document's Default"));
    QVERIFY(!inherited.restoreButton()->isEnabled());

    SettingsValue own(new AppSwitch, QStringLiteral("Document"), [&] { ++restored; }, &window);
    own.move(0, 100);
    QCOMPARE(own.restoreButton()->text(), QStringLiteral("Restore to Document's Default"));
    QVERIFY(own.restoreButton()->isEnabled());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    inherited.resize(inherited.sizeHint());
    own.resize(own.sizeHint());
    QTest::mouseClick(own.restoreButton(), Qt::LeftButton);
    QCOMPARE(restored, 1);
    // Both texts take one width, so that the buttons of a form line up.
    QCOMPARE(own.restoreButton()->width(), inherited.restoreButton()->width());
    // Clearing the callback disables the button of a cell that had one.
    own.setOnRestore({});
    QVERIFY(!own.restoreButton()->isEnabled());
  }

  void valueCellStacksAtEightHundredAndBelow_data() {
    // 800 is the widest stacked width, so the rows for 800 and 801 pin the boundary exactly.
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("stacked");
    QTest::newRow("800") << 800 << true;
    QTest::newRow("801") << 801 << false;
    QTest::newRow("400") << 400 << true;
  }

  void valueCellStacksAtEightHundredAndBelow() {
    QFETCH(int, width);
    QFETCH(bool, stacked);
    QWidget window;
    window.resize(width, 300);
    auto* value = new SettingsValue(new AppSwitch, QStringLiteral("Settings"), [] {}, &window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    value->resize(value->sizeHint());
    QCOMPARE(value->isStacked(), stacked);
    const QRect control = value->control()->geometry();
    const QRect button = value->restoreButton()->geometry();
    // Gaps are measured between inclusive edges, hence the -1. For example, a control ending at y
    // 35 and a button starting at y 44 give a gap of 8.
    if (stacked) QCOMPARE(button.top() - control.bottom() - 1, SettingsValue::stackedGap);
    else QCOMPARE(button.left() - control.right() - 1, SettingsValue::wideGap);
    // The window's width decides, and follows it.
    window.resize(width > 800 ? 800 : 801, 300);
    // The layout follows the resize only after events are processed, so the check polls.
    QTRY_COMPARE(value->isStacked(), !stacked);
  }

  void rowPutsTheValueUnderTheLabelWhenTooNarrow() {
    QWidget window;
    window.resize(900, 300);
    SettingsRow::Options o;
    o.insets = QMargins(24, 8, 24, 8);
    auto* control = new QWidget;
    control->setFixedSize(260, 36);
    SettingsRow row(QStringLiteral("Cue Marker Vertical Position"), new SettingsValue(control), o, &window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Side by side while the label keeps 120 pixels beside the box, else the box goes under it.
    for (const auto& [width, wrapped] : {std::pair{900, false}, std::pair{520, false}, std::pair{420, true}}) {
      // Each width gets the height the row asks for at that width.
      row.setGeometry(0, 0, width, row.heightForWidth(width));
      // Ignoring any gap, the 260-wide box and insets of 24 leave 520-48-260 = 212 for the label
      // at width 520. At width 420 they leave 112, below the 120 the label needs, so the row
      // wraps.
      QCOMPARE(row.isWrapped(), wrapped);
      const QRect box = row.valueBox()->geometry();
      QCOMPARE(box.right(), width - 24 - 1);                  // at the right end, inside the insets
      QVERIFY(row.rect().contains(box));
      QVERIFY(!row.labelView()->isCut(row.labelView()->width()));
      if (row.isWrapped()) QVERIFY(box.top() > row.labelView()->geometry().bottom());
      else QVERIFY(box.left() > row.labelView()->geometry().right());
    }
  }
};

// Creates the application and runs each private slot as a test. The .moc include supplies the
// meta-object code for the Q_OBJECT class in this .cpp.
QTEST_MAIN(TestSettingsRows)
#include "tst_settings_rows.moc"
