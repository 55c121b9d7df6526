// The palette picker and its button: preselection, what a tap reports, both orientations, and the
// real dialog over a real window, with pictures of it.
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QtTest>
#include "core/async.h"
#include "core/utils/theme_applier.h"
#include "core/values/app_themes.h"
#include "core/values/material_palette.h"
#include "core/widget_prompts.h"
#include "core/window_manager.h"
#include "globals/controllers/app_profile.h"
#include "globals/controllers/global_controller.h"
#include "globals/widgets/color_picker_button.h"
#include "globals/widgets/material_color_picker.h"
#include "support/test_support.h"
#include "translations/app_translations.h"

// Registers std::optional<int> with the meta-type system so the "shade" column can carry it
// through QTest::addColumn and QFETCH, including the empty value for colours that have no shade.
Q_DECLARE_METATYPE(std::optional<int>)

class TestColorPicker : public QObject {
  Q_OBJECT

  QWidget* _window = nullptr;
  // Owned by the test. initTestCase registers it as the global Prompts instance, and
  // cleanupTestCase clears that registration before destroying it, so the global never points at a
  // freed object.
  std::unique_ptr<WidgetPrompts> _prompts;

  // Looks for the picker inside the topmost open prompt panel and returns null while nothing is
  // open. QTRY_VERIFY polls it to wait for the dialog to appear.
  MaterialColorPicker* _openPicker() const {
    QWidget* panel = _prompts->topPanel();
    return panel ? panel->findChild<MaterialColorPicker*>() : nullptr;
  }

 private Q_SLOTS:
  // Sets locale, profile and theme before the window exists. The window is then shown and exposed
  // before it is attached and before prompts are built over it, so every dialog and grab has a
  // real on-screen parent.
  void initTestCase() {
    AppTranslations::setCurrentLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    GlobalController::resetStaticForTesting();
    auto profile = std::make_unique<AppProfile>();
    profile->appTitle = QStringLiteral("Kestrivane");
    GlobalController::setAppProfile(std::move(profile));
    ThemeApplier::apply(AppThemes::getThemeData());
    _window = new QWidget;
    _window->resize(960, 720);
    _window->show();
    QVERIFY(QTest::qWaitForWindowExposed(_window));
    WindowManager::instance().attach(_window);
    _prompts = std::make_unique<WidgetPrompts>(_window);
    Prompts::setInstance(_prompts.get());
  }

  // Tears down in reverse order of initTestCase and resets the static controller state again, so
  // nothing leaks into later runs.
  void cleanupTestCase() {
    Prompts::setInstance(nullptr);
    _prompts.reset();
    WindowManager::instance().attach(nullptr);
    delete _window;
    GlobalController::resetStaticForTesting();
  }

  // Closes every prompt a test left open, so the next test's openCount and _openPicker start from
  // an empty stack.
  void cleanup() {
    while (_prompts->openCount() > 0) _prompts->closeTop();
  }

  // A palette colour preselects both its group and its shade. The test expects white to land in
  // group 0, shade 1. A colour off the palette, or a fully transparent one, falls back to group 1
  // with no shade marked.
  void preselectsTheGroupAndShade_data() {
    QTest::addColumn<QRgb>("color");
    QTest::addColumn<int>("group");
    QTest::addColumn<std::optional<int>>("shade");
    QTest::newRow("indigo 900") << QRgb(0xFF1A237E) << 5 << std::optional<int>(9);
    QTest::newRow("white") << QRgb(0xFFFFFFFF) << 0 << std::optional<int>(1);
    QTest::newRow("off the palette") << QRgb(0xFF123456) << 1 << std::optional<int>();
    QTest::newRow("transparent") << QRgb(0x00000000) << 1 << std::optional<int>();
  }

  // Besides the selection, the shade strip must list exactly the palette's shades for the
  // preselected group.
  void preselectsTheGroupAndShade() {
    QFETCH(QRgb, color);
    QFETCH(int, group);
    QFETCH(std::optional<int>, shade);
    MaterialColorPicker picker(QColor::fromRgba(color), QSizeF(960, 720));
    QCOMPARE(picker.selectedGroup(), group);
    QCOMPARE(picker.groupStrip()->selected(), std::optional<int>(group));  // its circle is highlighted
    QCOMPARE(picker.selectedShade(), shade);
    QCOMPARE(picker.shadeStrip()->selected(), shade);
    QCOMPARE(picker.shades(), MaterialPalette::shadesOf(MaterialPalette::groups()[group]));
  }

  // Starting from indigo 900 (group 5, shade 9), tapping group 10 swaps in that group's 14 shades
  // and emits nothing. Only the tap on shade 5 reports a colour, 0xFF4CAF50, exactly once.
  void onlyAShadeTapReportsAColour() {
    MaterialColorPicker picker(QColor::fromRgba(0xFF1A237E), QSizeF(960, 720));
    picker.show();
    QSignalSpy reported(&picker, &MaterialColorPicker::colorChange);
    QTest::mouseClick(picker.groupStrip(), Qt::LeftButton, {}, picker.groupRect(10).center());  // green
    QCOMPARE(picker.selectedGroup(), 10);
    QCOMPARE(picker.shadeStrip()->colors().size(), 14);
    QVERIFY(!picker.selectedShade());  // indigo 900's mark stays with indigo
    QCOMPARE(reported.count(), 0);
    QTest::mouseClick(picker.shadeStrip(), Qt::LeftButton, {}, picker.shadeRect(5).center());
    QCOMPARE(reported.count(), 1);
    QCOMPARE(reported.first().first().value<QColor>().rgba(), 0xFF4CAF50u);
    QCOMPARE(picker.selectedShade(), std::optional<int>(5));
    // After a green shade was tapped, going back to group 5 shows no mark, so the initial indigo
    // 900 selection does not come back.
    QTest::mouseClick(picker.groupStrip(), Qt::LeftButton, {}, picker.groupRect(5).center());
    QVERIFY(!picker.selectedShade());
  }

  // The picker takes half the available size as its hint: 960x720 gives 480x360. In landscape the
  // group strip sits under the shades and tiles are tall. In portrait it sits to their left and
  // tiles are wide. Each strip keeps its scroll bar always on along its scrolling axis.
  void groupsStandBelowInLandscapeAndAtTheLeftInPortrait() {
    MaterialColorPicker landscape(Qt::red, QSizeF(960, 720));
    landscape.resize(landscape.sizeHint());
    landscape.show();
    QVERIFY(landscape.isLandscape());
    QCOMPARE(landscape.sizeHint(), QSize(480, 360));
    QVERIFY(landscape.groupScroll()->geometry().top() >= landscape.shadeScroll()->geometry().bottom());
    QCOMPARE(landscape.shadeRect(0).size(), QSize(MaterialColorPicker::tileShort, MaterialColorPicker::tileLongLandscape));

    MaterialColorPicker portrait(Qt::red, QSizeF(720, 1280));
    portrait.resize(portrait.sizeHint());
    portrait.show();
    QVERIFY(!portrait.isLandscape());
    QVERIFY(portrait.groupScroll()->geometry().right() <= portrait.shadeScroll()->geometry().left());
    QCOMPARE(portrait.shadeRect(0).size(), QSize(MaterialColorPicker::tileLongPortrait, MaterialColorPicker::tileShort));
    for (auto* scroll : {landscape.groupScroll(), landscape.shadeScroll()})
      QCOMPARE(scroll->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    for (auto* scroll : {portrait.groupScroll(), portrait.shadeScroll()})
      QCOMPARE(scroll->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  }

  // The button's dialog, through the real prompts: no title, no buttons; a tapped shade closes
  // the dialog before the button reports it; a tap outside changes nothing.
  void buttonPicksThroughTheDialog() {
    ColorPickerButton button(QColor::fromRgba(0xFF1A237E), _window);
    button.move(20, 20);
    button.show();
    QCOMPARE(button.size(), QSize(32, 32));
    // -1 is a sentinel. Reading 0 later proves the dialog had already closed when the button
    // emitted.
    int openWhenReported = -1;
    QList<QColor> reported;
    connect(&button, &ColorPickerButton::colorChanged, this, [&](const QColor& c) {
      openWhenReported = _prompts->openCount();
      reported << c;
    });

    QTest::mouseClick(&button, Qt::LeftButton);
    QTRY_VERIFY(_openPicker());
    QVERIFY(_prompts->topPanel()->findChildren<QPushButton*>().isEmpty());
    QVERIFY(!_prompts->topPanel()->findChild<QLabel*>(QStringLiteral("promptTitle")));
    MaterialColorPicker* picker = _openPicker();
    QCOMPARE(picker->selectedGroup(), 5);
    QCOMPARE(picker->selectedShade(), std::optional<int>(9));
    QVERIFY(picker->isLandscape());
    // Gives the dialog time to paint before the window is grabbed for the light landscape picture.
    QTest::qWait(50);
    QVERIFY(_window->grab().save(TestSupport::artifactPath(QStringLiteral("color-picker-dialog-light.png"))));

    // Shade 12 can lie outside the viewport. The point is in strip coordinates, so it stays valid
    // after ensureVisible scrolls the area.
    const QPoint a400 = picker->shadeRect(12).center();  // indigo A400, scrolled into view as a user would
    picker->shadeScroll()->ensureVisible(a400.x(), a400.y());
    QTest::mouseClick(picker->shadeStrip(), Qt::LeftButton, {}, a400);
    QTRY_COMPARE(reported.size(), 1);
    QCOMPARE(openWhenReported, 0);
    QCOMPARE(reported.first().rgba(), 0xFF3D5AFEu);

    QTest::mouseClick(&button, Qt::LeftButton);
    QTRY_VERIFY(_openPicker());
    // A click at (4, 4) on the panel's parent lands outside the panel and dismisses it. The pause
    // that follows lets any late signal arrive before checking that the count is still one.
    QTest::mouseClick(_prompts->topPanel()->parentWidget(), Qt::LeftButton, {}, QPoint(4, 4));
    QTRY_COMPARE(_prompts->openCount(), 0);
    QTest::qWait(20);
    QCOMPARE(reported.size(), 1);
  }

  // Covers the remaining pictures; the light landscape one is saved by
  // buttonPicksThroughTheDialog.
  void pictures_data() {
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QSize>("window");
    QTest::addColumn<QString>("name");
    QTest::newRow("landscape dark") << true << QSize(960, 720) << "color-picker-landscape-dark.png";
    QTest::newRow("portrait light") << false << QSize(600, 900) << "color-picker-portrait-light.png";
    QTest::newRow("portrait dark") << true << QSize(600, 900) << "color-picker-portrait-dark.png";
  }

  void pictures() {
    QFETCH(bool, dark);
    QFETCH(QSize, window);
    QFETCH(QString, name);
    // Each row applies its own blue theme brightness and window size before opening the dialog.
    ThemeApplier::apply(AppThemes::getThemeData(AppThemeName::blue, dark ? Brightness::dark : Brightness::light));
    _window->resize(window);
    // White on the light card shows its outline; green 500 (the cue marker's default) is marked.
    ColorPickerButton button(QColor::fromRgba(dark ? 0xFF4CAF50 : 0xFFFFFFFF), _window);
    button.show();
    // Opens the dialog through the button's pick call instead of a click, so the picture shows the
    // dialog without any press state on the button.
    spawn(button.pick());
    QTRY_VERIFY(_openPicker());
    QTest::qWait(50);
    QVERIFY(_window->grab().save(TestSupport::artifactPath(name)));
    // Closes the dialog and restores the default theme and window size, so the next row and any
    // later test start from the initTestCase state.
    _prompts->closeTop();
    ThemeApplier::apply(AppThemes::getThemeData());
    _window->resize(960, 720);
  }
};

// Generates main for this test class. The .moc include is needed because the Q_OBJECT class is
// declared in this .cpp file.
QTEST_MAIN(TestColorPicker)
#include "tst_color_picker.moc"
