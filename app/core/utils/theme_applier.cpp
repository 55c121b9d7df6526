/*
 * Builds the application's look from an AppThemeData in three forms: a QPalette, a style sheet
 * made by filling @name placeholders in one template, and an AppStyle. apply records the theme as
 * current. When a QApplication exists, it also updates or creates the style, sets the palette and
 * the sheet, and installs the focus ring. The style is held through a QPointer, so isApplied turns
 * false once that object is deleted. The sheet's arrow images are painted to PNG files in the
 * cache folder and reused on later calls.
 */
#include "core/utils/theme_applier.h"
#include "core/utils/focus_ring.h"
#include "core/values/readable_colors.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QStandardPaths>
#include <QPointer>
#include <algorithm>
#include "core/utils/app_style.h"
#include "core/values/app_themes.h"

namespace {
// Scales the existing alpha rather than replacing it: a colour at alpha 0.5 passed 0.5 ends at
// 0.25.
QColor alpha(QColor color, double opacity) {
  color.setAlphaF(static_cast<float>(color.alphaF() * opacity));
  return color;
}

// A solid colour between two, so that disabled texts stay opaque in the palette.
QColor blend(const QColor& from, const QColor& to, double amount) {
  // Channels move linearly and the alpha is dropped, so the result is opaque. White to black at
  // 0.38 gives 255 - 255 × 0.38 = 158.1, which rounds to 158 grey.
  auto mix = [amount](int a, int b) { return qRound(a + (b - a) * amount); };
  return QColor(mix(from.red(), to.red()), mix(from.green(), to.green()), mix(from.blue(), to.blue()));
}

QString css(const QColor& color) {
  // Alpha is written as a 0-1 fraction with three decimals, e.g. opaque black is 'rgba(0, 0, 0,
  // 1.000)'.
  return QStringLiteral("rgba(%1, %2, %3, %4)")
      .arg(color.red())
      .arg(color.green())
      .arg(color.blue())
      .arg(QString::number(color.alphaF(), 'f', 3));
}

// Replaces each @name; longer names go first so that one name never eats the start of another.
QString fill(QString text, const QMap<QString, QString>& values) {
  QStringList names = values.keys();
  // If shorter names went first, '@primary' would turn '@primaryHover' into a colour followed by
  // 'Hover'. Equal-length names cannot be prefixes of each other, so their relative order is
  // irrelevant.
  std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
  for (const QString& name : names) text.replace(QLatin1Char('@') + name, values.value(name));
  return text;
}

// Style sheets draw arrows only from image files, so the theme's arrows are painted once per colour.
QString arrowImage(const QColor& color, bool up) {
  QDir dir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation));
  // The file name carries the direction and the 32-bit ARGB value as 8 hex digits, e.g.
  // 'down-ff000000.png' for opaque black. Each colour and direction therefore gets its own file.
  const QString path = dir.filePath(QStringLiteral("theme-arrows/%1-%2.png")
                                        .arg(up ? QStringLiteral("up") : QStringLiteral("down"))
                                        .arg(color.rgba(), 8, 16, QLatin1Char('0')));
  // An existing file is reused as it stands, so a changed drawing below shows only after the
  // cached files are removed.
  if (QFileInfo::exists(path)) return path;
  dir.mkpath(QStringLiteral("theme-arrows"));
  // A transparent 20 by 20 canvas; the sheet scales it down to 10 or 8 px.
  QImage image(20, 20, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(color, 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  // The outer points sit at top and the tip at bottom. Down puts the ends at y 6.5 and the tip at
  // 13.5, forming a V; up swaps them.
  const qreal top = up ? 13.5 : 6.5, bottom = up ? 6.5 : 13.5;
  painter.drawPolyline(QPolygonF({QPointF(4, top), QPointF(10, bottom), QPointF(16, top)}));
  // The painter is ended before save so the drawing is complete on the image.
  painter.end();
  image.save(path);
  return path;
}

QPointer<AppStyle>& styleSlot() {
  // Null until apply creates the style, and null again once that style object is deleted.
  static QPointer<AppStyle> style;
  return style;
}

// Placeholders are @name, and '@buttonVpx' is '@buttonV' followed by 'px', giving e.g. '10px'.
// Focus states trade padding for border width so controls keep their size. A button goes from no
// border with 10px/16px padding to a 2px border with 8px/14px. A field goes from 1px plus 8px to
// 2px plus 7px. Combo and spin boxes drop their right padding by one as their border grows by one.
const char* const sheetTemplate = R"(
QPushButton { background-color: @primary; color: @onPrimary; border: none; border-radius: 4px;
  padding: @buttonVpx 16px; min-height: @controlHpx; min-width: 64px; font-weight: 600; }
QPushButton:hover { background-color: @primaryHover; }
QPushButton:pressed { background-color: @primaryPressed; }
QPushButton:focus { border: 2px solid @focusRing; padding: @buttonFocusVpx 14px; }
QPushButton:disabled { background-color: @disabledFill; color: @disabledText; }
QPushButton:flat { background-color: transparent; color: @accent; }
QPushButton:flat:hover { background-color: @hover; }
QPushButton:checked { background-color: @primaryPressed; }
QPushButton::menu-indicator { subcontrol-position: right center; subcontrol-origin: padding; right: 4px; }
QToolButton { background-color: transparent; color: @onSurface; border: none; border-radius: 4px; padding: 4px; }
QToolButton:hover { background-color: @hover; }
QToolButton:pressed, QToolButton:checked { background-color: @selectedSoft; }
QToolButton[popupMode="2"] { padding-right: 22px; }
QToolButton::menu-indicator { image: url(@arrowDown); subcontrol-origin: padding; subcontrol-position: center right;
  width: 10px; height: 10px; right: 6px; }
QToolButton::menu-indicator:disabled { image: url(@arrowDisabledDown); }
QLineEdit, QTextEdit, QPlainTextEdit, QAbstractSpinBox, QComboBox {
  background-color: @surface; color: @onSurface; border: 1px solid @outline; border-radius: 4px;
  padding: @fieldVpx 8px; selection-background-color: @primary; selection-color: @onPrimary; }
QLineEdit, QAbstractSpinBox, QComboBox { min-height: @fieldHpx; }
QLineEdit:hover, QTextEdit:hover, QPlainTextEdit:hover, QAbstractSpinBox:hover, QComboBox:hover { border-color: @outlineHover; }
QLineEdit:focus, QTextEdit:focus, QPlainTextEdit:focus, QAbstractSpinBox:focus, QComboBox:focus, QComboBox:on {
  border: 2px solid @focusRing; padding: @fieldFocusVpx 7px; }
QLineEdit:disabled, QTextEdit:disabled, QPlainTextEdit:disabled, QAbstractSpinBox:disabled, QComboBox:disabled {
  color: @disabledText; border-color: @divider; background-color: @disabledSurface; }
QComboBox { padding-right: 24px; }
QComboBox:focus, QComboBox:on { padding-right: 23px; }
QComboBox::drop-down { subcontrol-origin: padding; subcontrol-position: center right; width: 20px; border: none; }
QComboBox::down-arrow { image: url(@arrowDown); width: 10px; height: 10px; }
QComboBox::down-arrow:disabled { image: url(@arrowDisabledDown); }
QAbstractSpinBox { padding-right: 22px; }
QAbstractSpinBox:focus { padding-right: 21px; }
QAbstractSpinBox::up-button, QAbstractSpinBox::down-button { subcontrol-origin: border; width: 20px; border: none;
  background: transparent; border-radius: 3px; margin: 2px; }
QAbstractSpinBox::up-button { subcontrol-position: top right; margin-bottom: 0px; }
QAbstractSpinBox::down-button { subcontrol-position: bottom right; margin-top: 0px; }
QAbstractSpinBox::up-button:hover, QAbstractSpinBox::down-button:hover { background-color: @hover; }
QAbstractSpinBox::up-arrow { image: url(@arrowUp); width: 8px; height: 8px; }
QAbstractSpinBox::down-arrow { image: url(@arrowDown); width: 8px; height: 8px; }
QAbstractSpinBox::up-arrow:disabled, QAbstractSpinBox::up-arrow:off { image: url(@arrowDisabledUp); }
QAbstractSpinBox::down-arrow:disabled, QAbstractSpinBox::down-arrow:off { image: url(@arrowDisabledDown); }
QComboBox QAbstractItemView { background-color: @surface; color: @onSurface; border: 1px solid @outline;
  selection-background-color: @selectedSoft; selection-color: @onSurface; outline: none; padding: 2px; }
QListView, QTreeView, QTableView { background-color: @surface; alternate-background-color: @alternate; color: @onSurface;
  border: 1px solid @outline; border-radius: 4px; outline: none; selection-background-color: @primary; selection-color: @onPrimary; }
QListView::item, QTreeView::item { padding: @itemVpx 8px; border: none; }
QListView::item:hover, QTreeView::item:hover { background-color: @hover; }
QListView::item:selected, QTreeView::item:selected { background-color: @primary; color: @onPrimary; }
QListView::item:selected:!active, QTreeView::item:selected:!active { background-color: @selectedSoft; color: @onSurface; }
QHeaderView::section { background-color: @surface; color: @onSurfaceMuted; padding: 4px 8px; border: none;
  border-bottom: 1px solid @divider; font-weight: 600; }
QTabWidget::pane { border: 1px solid @outline; border-radius: 4px; background-color: @surface; top: -1px; }
QTabBar { qproperty-drawBase: 0; }
QTabBar::tab { background: transparent; color: @onSurfaceMuted; padding: @tabVpx 16px; border: none;
  border-bottom: 2px solid transparent; min-width: 48px; font-weight: 600; }
QTabBar::tab:hover { background-color: @hover; color: @onSurface; }
QTabBar::tab:selected { color: @accent; border-bottom: 2px solid @accent; }
QTabBar::tab:disabled { color: @disabledText; }
QMenuBar { background-color: @background; color: @onSurface; }
QMenuBar::item { background: transparent; padding: 4px 10px; border-radius: 4px; }
QMenuBar::item:selected { background-color: @hover; }
QMenu { background-color: @surface; color: @onSurface; border: 1px solid @outline; padding: 4px 0px; }
QMenu::item { padding: 6px 32px 6px 24px; background: transparent; }
QMenu::item:selected { background-color: @primary; color: @onPrimary; }
QMenu::item:disabled { color: @disabledText; background: transparent; }
QMenu::separator { height: 1px; background-color: @divider; margin: 4px 8px; }
QMenu::icon { padding-left: 8px; }
QToolTip { background-color: @tooltipBackground; color: @tooltipText; border: none; padding: 4px 8px; border-radius: 4px; }
QScrollBar:vertical { background: transparent; width: 12px; margin: 0px; }
QScrollBar:horizontal { background: transparent; height: 12px; margin: 0px; }
QScrollBar::handle { background-color: @scrollHandle; border-radius: 4px; margin: 2px; }
QScrollBar::handle:vertical { min-height: 32px; }
QScrollBar::handle:horizontal { min-width: 32px; }
QScrollBar::handle:hover, QScrollBar::handle:pressed { background-color: @scrollHandleHover; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0px; height: 0px; border: none; background: none; }
QScrollBar::add-page, QScrollBar::sub-page { background: none; }
QSlider { min-height: 20px; }
QSlider::groove:horizontal { height: 4px; background-color: @track; border-radius: 2px; }
QSlider::sub-page:horizontal { background-color: @primary; border-radius: 2px; }
QSlider::groove:vertical { width: 4px; background-color: @track; border-radius: 2px; }
QSlider::add-page:vertical { background-color: @primary; border-radius: 2px; }
QSlider::handle:horizontal { background-color: @primary; width: 16px; height: 16px; margin: -6px 0px; border-radius: 8px; }
QSlider::handle:vertical { background-color: @primary; width: 16px; height: 16px; margin: 0px -6px; border-radius: 8px; }
QSlider::handle:hover { background-color: @primaryHover; }
QSlider::sub-page:horizontal:disabled, QSlider::add-page:vertical:disabled, QSlider::handle:disabled { background-color: @disabledText; }
QProgressBar { background-color: @track; border: none; border-radius: 3px; color: @onSurface; text-align: center; min-height: 6px; }
QProgressBar::chunk { background-color: @primary; border-radius: 3px; }
QGroupBox { border: 1px solid @outline; border-radius: 4px; margin-top: 14px; padding-top: 10px; }
QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left; left: 10px; padding: 0px 4px; color: @accent; font-weight: 600; }
QCheckBox, QRadioButton { color: @onSurface; spacing: 8px; }
QCheckBox:disabled, QRadioButton:disabled, QLabel:disabled { color: @disabledText; }
QDialog, QMessageBox { background-color: @background; }
QStatusBar { background-color: @background; color: @onSurfaceMuted; }
)";
}  // namespace

// Feeds both the palette's Link role and @accent in the sheet (flat buttons, selected tabs, group
// titles).
QColor ThemeApplier::accent(const AppThemeData& theme) {
  // A light primary (yellow) is too faint as text on the light page: take a deeper shade.
  const QColor base = theme.isDark() ? theme.secondary
                                     : (AppThemes::relativeLuminance(theme.primary) > 0.3 ? theme.primarySwatch.shade(800)
                                                                                          : theme.primary);
  // Accents are texts (tab titles, links, the labels of dialog buttons): they read on the page and
  // on the cards and dialogs over it.
  return ReadableColors::readableOn(base, {theme.background, theme.surface}, ReadableColors::textTarget);
}

QPalette ThemeApplier::palette(const AppThemeData& theme) {
  // QPalette(button, window) derives the other roles from these two. The setColor calls below then
  // override most of them for all colour groups.
  const QColor button = theme.isDark() ? QColor(0x50, 0x50, 0x50) : QColor(0xF0, 0xF0, 0xF0);
  QPalette palette(button, theme.background);
  palette.setColor(QPalette::Window, theme.background);
  palette.setColor(QPalette::WindowText, theme.onSurface);
  palette.setColor(QPalette::Base, theme.surface);
  palette.setColor(QPalette::AlternateBase, blend(theme.surface, theme.onSurface, 0.04));
  palette.setColor(QPalette::Text, theme.onSurface);
  palette.setColor(QPalette::Button, button);
  palette.setColor(QPalette::ButtonText, theme.onSurface);
  palette.setColor(QPalette::BrightText, theme.error);
  palette.setColor(QPalette::Highlight, theme.primary);
  palette.setColor(QPalette::HighlightedText, theme.onPrimary);
  palette.setColor(QPalette::Link, accent(theme));
  // The outline of controls drawn without a fill of their own, as a control edge must stand out.
  palette.setColor(QPalette::Mid, ReadableColors::readableOn(blend(theme.surface, theme.onSurface, 0.4),
                                                             {theme.background, theme.surface}, ReadableColors::markRatio));
  // Visited links use a lighter swatch shade on dark themes and a deeper one on light themes.
  palette.setColor(QPalette::LinkVisited, theme.primarySwatch.shade(theme.isDark() ? 300 : 700));
  palette.setColor(QPalette::ToolTipBase, theme.tooltipBackground);
  palette.setColor(QPalette::ToolTipText, theme.tooltipText);
  palette.setColor(QPalette::PlaceholderText, alpha(theme.onSurface, 0.5));
  // Disabled texts use an opaque 38% blend toward the text colour. On a white page with black
  // text, each channel is 255 - 255 × 0.38 ≈ 158.
  const QColor disabled = blend(theme.background, theme.onSurface, 0.38);
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    palette.setColor(QPalette::Disabled, role, disabled);
  palette.setColor(QPalette::Disabled, QPalette::Highlight, blend(theme.background, theme.onSurface, 0.2));
  palette.setColor(QPalette::Disabled, QPalette::HighlightedText, disabled);
  palette.setColor(QPalette::Disabled, QPalette::Base, blend(theme.surface, theme.onSurface, 0.04));
  return palette;
}

QString ThemeApplier::styleSheet(const AppThemeData& theme) {
  // Any negative density counts as compact and picks the smaller paddings and heights below.
  const bool compact = theme.visualDensity < 0;
  const QColor onSurface = theme.onSurface;
  // Hover lightens the primary when its text is pure white and darkens it otherwise, by a 12%
  // opaque blend. Any onPrimary other than exactly white counts as dark text.
  const QColor hoverTint = theme.onPrimary == QColor(Qt::white) ? QColor(Qt::white) : QColor(Qt::black);
  auto px = [](int value) { return QString::number(value); };
  // Keys are the names after '@' in the template; fill orders them by length, so the order here
  // does not matter. The four arrow entries paint or reuse PNG files on every call.
  const QMap<QString, QString> values{
      {QStringLiteral("primaryHover"), css(blend(theme.primary, hoverTint, 0.12))},
      {QStringLiteral("primaryPressed"), css(theme.primarySwatch.shade(700))},
      {QStringLiteral("primary"), css(theme.primary)},
      {QStringLiteral("onPrimary"), css(theme.onPrimary)},
      {QStringLiteral("focusRing"), css(ReadableColors::focusRing(theme))},
      {QStringLiteral("disabledFill"), css(alpha(onSurface, 0.12))},
      {QStringLiteral("disabledText"), css(theme.disabledText)},
      {QStringLiteral("disabledSurface"), css(blend(theme.surface, onSurface, 0.04))},
      {QStringLiteral("accent"), css(accent(theme))},
      {QStringLiteral("hover"), css(alpha(onSurface, 0.08))},
      {QStringLiteral("selectedSoft"), css(alpha(theme.primary, theme.isDark() ? 0.45 : 0.18))},
      {QStringLiteral("surface"), css(theme.surface)},
      {QStringLiteral("background"), css(theme.background)},
      {QStringLiteral("alternate"), css(blend(theme.surface, onSurface, 0.04))},
      {QStringLiteral("onSurfaceMuted"), css(alpha(onSurface, 0.7))},
      {QStringLiteral("onSurface"), css(onSurface)},
      {QStringLiteral("outlineHover"), css(alpha(onSurface, 0.6))},
      {QStringLiteral("outline"), css(alpha(onSurface, 0.3))},
      {QStringLiteral("divider"), css(theme.divider)},
      {QStringLiteral("tooltipBackground"), css(theme.tooltipBackground)},
      {QStringLiteral("tooltipText"), css(theme.tooltipText)},
      {QStringLiteral("scrollHandleHover"), css(alpha(onSurface, 0.5))},
      {QStringLiteral("scrollHandle"), css(alpha(onSurface, 0.28))},
      {QStringLiteral("track"), css(alpha(theme.primary, 0.28))},
      {QStringLiteral("arrowDown"), arrowImage(alpha(onSurface, 0.7), false)},
      {QStringLiteral("arrowUp"), arrowImage(alpha(onSurface, 0.7), true)},
      {QStringLiteral("arrowDisabledDown"), arrowImage(theme.disabledText, false)},
      {QStringLiteral("arrowDisabledUp"), arrowImage(theme.disabledText, true)},
      {QStringLiteral("buttonFocusV"), px(compact ? 4 : 8)},
      {QStringLiteral("buttonV"), px(compact ? 6 : 10)},
      {QStringLiteral("controlH"), px(compact ? 22 : 30)},
      {QStringLiteral("fieldFocusV"), px(compact ? 3 : 7)},
      {QStringLiteral("fieldV"), px(compact ? 4 : 8)},
      {QStringLiteral("fieldH"), px(compact ? 22 : 30)},
      {QStringLiteral("itemV"), px(compact ? 4 : 8)},
      {QStringLiteral("tabV"), px(compact ? 8 : 12)},
  };
  // The template is plain ASCII, so reading it as Latin-1 keeps it unchanged.
  return fill(QString::fromLatin1(sheetTemplate), values);
}

// True while the AppStyle created by apply still exists.
bool ThemeApplier::isApplied() { return !styleSlot().isNull(); }

void ThemeApplier::apply(const AppThemeData& theme, QApplication* application) {
  // Without an explicit application, the running instance is used. The cast gives null when none
  // exists or it is not a QApplication.
  if (!application) application = qobject_cast<QApplication*>(QCoreApplication::instance());
  // Recorded before the null check, so AppThemes reports this theme as current even without a
  // QApplication.
  AppThemes::setCurrentTheme(theme);
  if (!application) return;
  QPointer<AppStyle>& style = styleSlot();
  // A living style is updated in place. If it was deleted, the QPointer is null and a new one is
  // created.
  if (style) {
    style->setTheme(theme);
  } else {
    style = new AppStyle(theme);
    QApplication::setStyle(style);  // the application takes ownership
  }
  // Palette and sheet are rebuilt on every call, so colours and arrow files follow the new theme.
  QApplication::setPalette(palette(theme));
  application->setStyleSheet(styleSheet(theme));
  FocusRing::install();
}
