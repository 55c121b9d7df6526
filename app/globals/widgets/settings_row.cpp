/*
 * Lays out one settings row by hand instead of with a layout: a label, an optional info button
 * after it, and the value control inside a rounded translucent ValueBox. _geometry computes every
 * rectangle and the total height for a given width, and heightForWidth, sizeHint and _place all
 * use it, so the reported height and the placed children agree. When the box plus a minimal label
 * width do not fit on one line, the box drops below the label and stays right-aligned. A labelOnly
 * row keeps its value widget hidden and shows an italic notice.
 */
#include "globals/widgets/settings_row.h"

#include "core/values/readable_colors.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <algorithm>
#include "core/async.h"
#include "core/utils/accessible_names.h"
#include "core/utils/misc_helper.h"
#include "core/values/app_themes.h"
#include "core/widgets/line_limited_label.h"
#include "globals/widgets/material_icons.h"
#include "translations/app_translations.h"

namespace {
constexpr int infoButtonSize = 32;
constexpr int infoGap = 4;
constexpr int wrappedGap = 8;
constexpr int labelPixels = 14;

// A translucent fill behind the value, rounded; the padding keeps the contents off the corners.
class ValueBox : public QWidget {
 public:
  ValueBox(QWidget* value, QColor fill, QWidget* parent) : QWidget(parent), _fill(fill) {
    setObjectName(QStringLiteral("settingsValueBox"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(SettingsRow::boxPadding, SettingsRow::boxPadding, SettingsRow::boxPadding,
                               SettingsRow::boxPadding);
    layout->addWidget(value);
  }

 protected:
  // Paints only the rounded fill, with no border; the fill's alpha lets the page show through.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), SettingsRow::boxRadius, SettingsRow::boxRadius);
    painter.fillPath(path, _fill);
  }

 private:
  QColor _fill;
};
}  // namespace

// The fill becomes black at alpha 36 only when primary text colour is requested, the theme is not
// dark, and that colour's relative luminance is 0.5 or more; every other case gets boxFill.
QColor SettingsRow::boxFillFor(bool usePrimaryTextColor) {
  const AppThemeData& theme = AppThemes::currentTheme();
  if (!usePrimaryTextColor || theme.isDark() || AppThemes::relativeLuminance(AppThemes::getPrimaryTextColor(theme)) < 0.5)
    return QColor::fromRgba(boxFill);
  return QColor(0, 0, 0, 36);
}

// Returns the opaque colour the fill produces over each page colour: one for a dark theme's
// background, two (gradient top and bottom) for a light theme. For example, black at alpha 36
// (≈0.141) over white gives about 0.859 in each channel.
QList<QColor> SettingsRow::boxGrounds() {
  const AppThemeData& theme = AppThemes::currentTheme();
  QList<QColor> pages{theme.background};
  if (!theme.isDark()) {
    const auto [top, bottom] = ReadableColors::pageGradient(theme);
    pages = {top, bottom};
  }
  const QColor fill = boxFillFor(true);
  QList<QColor> grounds;
  for (const QColor& page : pages) {
    const float a = fill.alphaF();
    grounds << QColor::fromRgbF(fill.redF() * a + page.redF() * (1 - a), fill.greenF() * a + page.greenF() * (1 - a),
                                fill.blueF() * a + page.blueF() * (1 - a));
  }
  return grounds;
}

SettingsRow::SettingsRow(const QString& label, QWidget* value, QWidget* parent)
    : SettingsRow(label, value, Options{}, parent) {}

SettingsRow::SettingsRow(const QString& label, QWidget* value, Options options, QWidget* parent)
    : QWidget(parent), _options(std::move(options)) {
  setObjectName(QStringLiteral("settingsRow"));
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  // Lets the parent layout ask heightForWidth, whose answer changes when the row wraps.
  policy.setHeightForWidth(true);
  setSizePolicy(policy);

  const QColor primaryText = AppThemes::getPrimaryTextColor();
  _label = new LineLimitedLabel(label, maxLabelLines, this);
  QFont font = _label->font();
  font.setPixelSize(labelPixels);
  if (_options.labelOnly) font.setItalic(true);
  if (_options.fontWeight) font.setWeight(*_options.fontWeight);
  _label->setFont(font);
  if (_options.usePrimaryTextColor) {
    QColor colour = primaryText;
    // A notice is dimmed to 75% of the primary colour.
    if (_options.labelOnly) colour.setAlphaF(0.75f);
    QPalette p = _label->palette();
    p.setColor(QPalette::WindowText, colour);
    _label->setPalette(p);
  }

  if (_options.infoText) {
    _info = new QToolButton(this);
    _info->setObjectName(QStringLiteral("settingsInfoButton"));
    _info->setFixedSize(infoButtonSize, infoButtonSize);
    _info->setIconSize(QSize(20, 20));
    const QColor iconColour = _options.usePrimaryTextColor ? primaryText : palette().color(QPalette::WindowText);
    _info->setIcon(QIcon(MaterialIcons::pixmap(QStringLiteral("info_outline"), 20, iconColour, devicePixelRatioF())));
    _info->setCursor(Qt::PointingHandCursor);
    // The text is captured by value, and each click spawns the info dialog without waiting for it.
    connect(_info, &QToolButton::clicked, this, [text = *_options.infoText] { spawn(MiscHelper::showInfoDialog(text)); });
  }

  if (_info) {
    _info->setAccessibleName(tr_(QStringLiteral("info")));
    _info->setAccessibleDescription(label);
  }
  // Only a row that is not a notice and has a value gets a box and named controls; otherwise
  // _value stays null, so setLabel renames nothing.
  if (!_options.labelOnly && value) {
    _value = value;
    _box = new ValueBox(value, boxFillFor(_options.usePrimaryTextColor), this);
    _nameControls(label);
  } else if (value) {
    value->setParent(this);
    value->hide();  // a notice shows no value
  }
}

QString SettingsRow::label() const { return _label->text(); }

void SettingsRow::_nameControls(const QString& label) {
  // A screen reader names the row's controls by its title, as a sighted user reads them.
  _named = AccessibleNames::nameAfter(_value, label, _named);
}

void SettingsRow::setLabel(const QString& label) {
  _label->setText(label);
  if (_value) _nameControls(label);
  updateGeometry();
  _place();
}

SettingsRow::Geometry SettingsRow::_geometry(int width) const {
  Geometry g;
  const QMargins m = _options.insets;
  const int inner = std::max(1, width - m.left() - m.right());
  const QSize box = _box ? _box->sizeHint().expandedTo(_box->minimumSizeHint()) : QSize();
  const int infoWidth = _info ? infoButtonSize + infoGap : 0;
  // Two spare pixels are added over the measured text advance.
  const int natural = _label->fontMetrics().horizontalAdvance(_label->text()) + 2;
  const int wanted = std::min(natural, minLabelWidth);

  // The label only demands min(natural, minLabelWidth) beside the box, so a long label stays on
  // the box's line and wraps its text, up to maxLabelLines, before the box itself drops down.
  g.wrapped = _box && inner - box.width() - gap - infoWidth < wanted;
  const int labelArea = _box && !g.wrapped ? inner - box.width() - gap : inner;
  // The info button's width comes out of the label's share; for example, a wrapped row with inner
  // 300, an info button (32 + 4) and a natural width of 500 gives a label 264 wide.
  const int labelWidth = std::max(1, std::min(natural, labelArea - infoWidth));
  const int labelHeight = _label->heightForWidth(labelWidth);
  const int blockHeight = std::max(labelHeight, _info ? infoButtonSize : 0);

  int top = m.top();
  // Side by side, the label block and the box are each centred vertically in the taller of the
  // two, and the box sits flush right.
  if (_box && !g.wrapped) {
    const int h = std::max(blockHeight, box.height());
    g.label = QRect(m.left(), top + (h - labelHeight) / 2, labelWidth, labelHeight);
    g.box = QRect(m.left() + inner - box.width(), top + (h - box.height()) / 2, box.width(), box.height());
    top += h;
  } else {
    g.label = QRect(m.left(), top + (blockHeight - labelHeight) / 2, labelWidth, labelHeight);
    top += blockHeight;
    if (_box) {
      top += wrappedGap;
      const int w = std::min(box.width(), inner);
      g.box = QRect(m.left() + inner - w, top, w, box.height());
      top += box.height();
    }
  }
  // The button sits 4 pixels after the label's right edge and is centred on the label's middle,
  // one pixel lower.
  if (_info)
    g.info = QRect(g.label.right() + 1 + infoGap, g.label.center().y() - infoButtonSize / 2 + 1, infoButtonSize,
                   infoButtonSize);
  g.height = top + m.bottom();
  return g;
}

int SettingsRow::heightForWidth(int width) const { return _geometry(width).height; }

QSize SettingsRow::sizeHint() const {
  const QMargins m = _options.insets;
  const int natural = _label->fontMetrics().horizontalAdvance(_label->text()) + 2;
  // The label's share is capped at 360, so a long label does not inflate the preferred width; the
  // height is then read at that width.
  int w = m.left() + m.right() + std::min(natural, 360) + (_info ? infoButtonSize + infoGap : 0);
  if (_box) w += gap + _box->sizeHint().width();
  return {w, heightForWidth(w)};
}

QSize SettingsRow::minimumSizeHint() const {
  const QMargins m = _options.insets;
  // The width is at least the box's minimum, or 48 pixels of label (plus the info button); the
  // height is 0 because the real height comes from heightForWidth.
  const int inner = std::max(_box ? _box->minimumSizeHint().width() : 0, 48 + (_info ? infoButtonSize : 0));
  return {m.left() + m.right() + inner, 0};
}

void SettingsRow::_place() {
  const Geometry g = _geometry(width());
  // The wrapped state is recorded each time the children are placed at the current width.
  _wrapped = g.wrapped;
  _label->setGeometry(g.label);
  if (_info) _info->setGeometry(g.info);
  if (_box) _box->setGeometry(g.box);
}

void SettingsRow::resizeEvent(QResizeEvent*) { _place(); }

bool SettingsRow::event(QEvent* event) {
  // The value box grows or shrinks when its control changes (a stacked cell, a longer text).
  if (event->type() == QEvent::LayoutRequest) {
    // updateGeometry tells the parent layout the height may have changed, and _place applies the
    // new box size at the current width.
    updateGeometry();
    _place();
  }
  return QWidget::event(event);
}
