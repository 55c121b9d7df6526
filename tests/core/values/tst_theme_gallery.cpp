// Applies every theme in both brightnesses to a gallery of standard widgets and saves a picture of each.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QToolTip>
#include <QVBoxLayout>
#include "core/utils/ip_address_chooser.h"
#include "core/widgets/prompt_dialog.h"
#include "core/utils/theme_applier.h"
#include "core/values/app_themes.h"
#include "support/test_support.h"
#include "translations/app_translations.h"

// Lets the two enums serve as QTest data columns and be read back with QFETCH.
Q_DECLARE_METATYPE(AppThemeName)
Q_DECLARE_METATYPE(Brightness)

namespace {
// Holds the gallery's top widget. Every control built into it is parented to root through the
// layouts. The checked box is kept so the test can sample its indicator and anchor the tooltip to
// it.
struct Gallery {
  QWidget root;
  QCheckBox* checked = nullptr;
};

// Lays out two columns. The left holds buttons, line edits, a combo and spin box, a group of
// toggles, sliders and a progress bar, several in a disabled state too, so the theme's disabled
// colours show. The right holds tabs. Widgets made without a parent are reparented to root when
// their layout is installed under it.
void buildGallery(Gallery& gallery, const QString& title) {
  QWidget* root = &gallery.root;
  root->resize(760, 560);
  auto* columns = new QHBoxLayout(root);

  auto* left = new QVBoxLayout;
  auto* heading = new QLabel(title);
  heading->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 600;"));
  left->addWidget(heading);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(new QPushButton(QStringLiteral("Start")));
  auto* flat = new QPushButton(QStringLiteral("Cancel"));
  flat->setFlat(true);
  buttons->addWidget(flat);
  auto* disabledButton = new QPushButton(QStringLiteral("Disabled"));
  disabledButton->setEnabled(false);
  buttons->addWidget(disabledButton);
  left->addLayout(buttons);
  auto* edit = new QLineEdit(QStringLiteral("Script title"));
  left->addWidget(edit);
  auto* placeholder = new QLineEdit;
  placeholder->setPlaceholderText(QStringLiteral("Search..."));
  left->addWidget(placeholder);
  auto* disabledEdit = new QLineEdit(QStringLiteral("Read only"));
  disabledEdit->setEnabled(false);
  left->addWidget(disabledEdit);
  auto* fields = new QHBoxLayout;
  auto* combo = new QComboBox;
  combo->addItems({QStringLiteral("English"), QStringLiteral("Français"), QStringLiteral("Español")});
  fields->addWidget(combo, 2);
  auto* spin = new QSpinBox;
  spin->setValue(42);
  fields->addWidget(spin, 1);
  left->addLayout(fields);

  auto* toggles = new QGroupBox(QStringLiteral("Options"));
  auto* toggleGrid = new QVBoxLayout(toggles);
  // This box is checked and enabled, so its indicator shows the theme's checked fill that the test
  // samples.
  gallery.checked = new QCheckBox(QStringLiteral("Mirror text"));
  gallery.checked->setChecked(true);
  toggleGrid->addWidget(gallery.checked);
  toggleGrid->addWidget(new QCheckBox(QStringLiteral("Show countdown")));
  auto* partial = new QCheckBox(QStringLiteral("Some scripts"));
  partial->setTristate(true);
  partial->setCheckState(Qt::PartiallyChecked);
  toggleGrid->addWidget(partial);
  auto* disabledCheck = new QCheckBox(QStringLiteral("Locked (disabled)"));
  disabledCheck->setChecked(true);
  disabledCheck->setEnabled(false);
  toggleGrid->addWidget(disabledCheck);
  auto* radios = new QHBoxLayout;
  auto* upward = new QRadioButton(QStringLiteral("Upward"));
  upward->setChecked(true);
  radios->addWidget(upward);
  radios->addWidget(new QRadioButton(QStringLiteral("Downward")));
  toggleGrid->addLayout(radios);
  left->addWidget(toggles);

  auto* slider = new QSlider(Qt::Horizontal);
  slider->setValue(60);
  left->addWidget(slider);
  auto* disabledSlider = new QSlider(Qt::Horizontal);
  disabledSlider->setValue(30);
  disabledSlider->setEnabled(false);
  left->addWidget(disabledSlider);
  auto* progress = new QProgressBar;
  progress->setValue(70);
  progress->setTextVisible(false);
  left->addWidget(progress);
  left->addStretch();
  columns->addLayout(left, 1);

  auto* tabs = new QTabWidget;
  auto* list = new QListWidget;
  // Forty rows and thirty repeated lines overflow their views, so the picture also shows themed
  // scroll bars.
  for (int i = 1; i <= 40; ++i) list->addItem(QStringLiteral("Script %1").arg(i));
  list->setCurrentRow(2);
  tabs->addTab(list, QStringLiteral("Scripts"));
  auto* text = new QTextEdit;
  text->setPlainText(QStringLiteral("Good evening, and welcome.\n").repeated(30));
  tabs->addTab(text, QStringLiteral("Text"));
  tabs->addTab(new QWidget, QStringLiteral("Notes"));
  // The third tab is disabled so the picture shows a disabled tab label.
  tabs->setTabEnabled(2, false);
  columns->addWidget(tabs, 1);
}

// The menu is never shown. ensurePolished applies the current style and adjustSize gives it its
// natural size, so grab renders it as it would pop up. Making Save the active action shows the
// hover highlight.
QPixmap menuPicture() {
  QMenu menu;
  menu.addAction(QStringLiteral("Open..."));
  menu.addAction(QStringLiteral("Save"));
  menu.addSeparator();
  menu.addAction(QStringLiteral("Export"))->setEnabled(false);
  auto* checkable = menu.addAction(QStringLiteral("Wrap lines"));
  checkable->setCheckable(true);
  checkable->setChecked(true);
  menu.setActiveAction(menu.actions().at(1));
  menu.ensurePolished();
  menu.adjustSize();
  return menu.grab();
}

// QToolTip exposes no widget, so this searches the top-level widgets for a visible one of class
// QTipLabel. If none is found the pixmap stays null, and the sheet then skips it.
QPixmap tooltipPicture(QWidget* anchor) {
  QToolTip::showText(anchor->mapToGlobal(QPoint(10, 10)), QStringLiteral("Starts the prompter"), anchor);
  QPixmap picture;
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (widget->inherits("QTipLabel") && widget->isVisible()) picture = widget->grab();
  QToolTip::hideText();
  return picture;
}

// The address chooser as the application shows it: in its own dialog, titled, with its button.
QPixmap dialogPicture() {
  PromptRequest request;
  request.kind = PromptKind::custom;
  request.title = tr_(QStringLiteral("remoteChooseIpAddressLabel"));
  request.content = new IpAddressChooser({QStringLiteral("192.168.1.20"), QStringLiteral("10.0.0.7")});
  request.buttons << PromptButton{tr_(QStringLiteral("ok")), {}};
  // The dialog is never shown. It is sized to its size hint and polished so that grab renders its
  // real layout and the current theme.
  PromptDialog dialog(request);
  dialog.resize(dialog.sizeHint());
  dialog.ensurePolished();
  return dialog.grab();
}

// Grabs the box and reads one pixel 4 px up and left of the indicator's centre, on the fill rather
// than on the check mark. For example, an indicator at (0, 2) of 16 by 16 has its centre at (7,
// 9), so the pixel read is (3, 5).
QColor indicatorFill(QCheckBox* box) {
  QStyleOptionButton option;
  option.initFrom(box);
  const QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
  const QImage image = box->grab().toImage();
  return image.pixelColor(indicator.center() - QPoint(4, 4));
}

// Allows 3 per channel and ignores alpha, so small rounding in how the style blends its fill still
// passes.
bool near(const QColor& a, const QColor& b) {
  return qAbs(a.red() - b.red()) <= 3 && qAbs(a.green() - b.green()) <= 3 && qAbs(a.blue() - b.blue()) <= 3;
}
}  // namespace

class ThemeGalleryTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // Loads the translations so tr_ finds the theme names, brightness names and dialog texts.
  void initTestCase() { TestSupport::loadTranslations(); }

  // One row for each theme in each brightness, named like "<theme>-<brightness>".
  void gallery_data() {
    QTest::addColumn<AppThemeName>("name");
    QTest::addColumn<Brightness>("brightness");
    for (AppThemeName name : allAppThemeNames())
      for (Brightness brightness : {Brightness::light, Brightness::dark})
        QTest::newRow(qPrintable(appThemeNameToString(name) + QLatin1Char('-') + brightnessToString(brightness)))
            << name << brightness;
  }

  void gallery() {
    QFETCH(AppThemeName, name);
    QFETCH(Brightness, brightness);
    const AppThemeData theme = AppThemes::getThemeData(name, brightness);
    ThemeApplier::apply(theme);
    // Checks that applying the theme set the application palette's highlight to the theme's
    // primary colour and recorded the theme as current, before any widget is built.
    QCOMPARE(QApplication::palette().color(QPalette::Highlight), theme.primary);
    QCOMPARE(AppThemes::currentTheme().themeName, name);

    Gallery gallery;
    buildGallery(gallery, tr_(appThemeNameToString(name)) + QStringLiteral(" / ") + tr_(brightnessToString(brightness)));
    gallery.root.show();
    // Waits until the window is shown on screen, so style rectangles and grabs reflect the real
    // layout.
    QVERIFY(QTest::qWaitForWindowExposed(&gallery.root));

    // A checked box shows the normal colour in dark brightness and the default toggle colour in light.
    const QColor expected = brightness == Brightness::dark
                                ? AppThemes::getBaseColor(name, AppThemeColorType::normal)
                                : theme.defaultToggleColor({true, false});
    const QColor fill = indicatorFill(gallery.checked);
    QVERIFY2(near(fill, expected), qPrintable(fill.name() + QStringLiteral(" != ") + expected.name()));

    const QPixmap main = gallery.root.grab();
    const QPixmap menu = menuPicture();
    const QPixmap tip = tooltipPicture(gallery.checked);
    const QPixmap dialog = dialogPicture();
    // The side column is the wider of the menu and the dialog plus 16 px on each side. A 180 px
    // menu and a 300 px dialog give 332. The tooltip is not measured.
    const int side = qMax(menu.width(), dialog.width()) + 32;
    QImage sheet(main.width() + side, main.height(), QImage::Format_ARGB32);
    sheet.fill(theme.background);
    QPainter painter(&sheet);
    painter.drawPixmap(0, 0, main);
    // A plain grey behind the menu, dialog and tooltip, dark or light to match the theme.
    painter.fillRect(QRect(main.width(), 0, side, main.height()), theme.isDark() ? QColor(0x1E1E1E) : QColor(0xE0E0E0));
    int y = 16;
    // Pieces stack with 16 px gaps. After a 120 px menu drawn at y 16, the dialog goes at y 152. A
    // null piece takes no space.
    for (const QPixmap& piece : {menu, dialog, tip}) {
      if (piece.isNull()) continue;
      painter.drawPixmap(main.width() + 16, y, piece);
      y += piece.height() + 16;
    }
    painter.end();
    // Saved as theme-<name>-<brightness>.png under the test's artifact path, one sheet per data
    // row.
    const QString file = QStringLiteral("theme-%1-%2.png").arg(appThemeNameToString(name), brightnessToString(brightness));
    QVERIFY(sheet.save(TestSupport::artifactPath(file)));
  }
};

QTEST_MAIN(ThemeGalleryTest)
#include "tst_theme_gallery.moc"
