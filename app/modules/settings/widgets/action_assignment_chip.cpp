/*
 * Draws one input of an action as a rounded chip: the kind's icon, a wrapped label, and a delete
 * button whose click is forwarded as removeRequested. _refresh does the work that depends on theme
 * and width. It picks readable colours for the label and the icons, shrinks the label's font until
 * the text fits the room that setMaximumChipWidth leaves, and fixes the label's size so that
 * sizeHint can add up the chip's width. It runs at construction, on a new maximum width, and on
 * palette or style changes.
 */
#include "modules/settings/widgets/action_assignment_chip.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include "core/values/app_themes.h"
#include "core/values/readable_colors.h"
#include "globals/widgets/material_icons.h"
#include "globals/widgets/settings_row.h"
#include "modules/settings/models/action_assignment_edits.h"
#include "translations/app_translations.h"

namespace {
QColor chipFill(const AppThemeData& theme) {
  QColor fill = theme.onSurface;
  fill.setAlphaF(theme.isDark() ? 0.16f : 0.08f);
  return fill;
}
constexpr int gap = 6;
constexpr int deleteSize = 20;
// Slack added to measured text: to the allowed height in fittingFontPixels and to the label's
// width in _refresh.
constexpr int lineRoom = 2;
}  // namespace

ActionAssignmentChip::ActionAssignmentChip(CommandPtr command, QWidget* parent)
    : QWidget(parent), _command(std::move(command)) {
  setObjectName(QStringLiteral("actionAssignmentChip"));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(padding, 4, 4, 4);
  layout->setSpacing(gap);
  _icon = new QLabel(this);
  _icon->setFixedSize(iconSize, iconSize);
  layout->addWidget(_icon);
  _label = new QLabel(ActionAssignmentEdits::chipLabel(*_command), this);
  _label->setObjectName(QStringLiteral("actionAssignmentChipLabel"));
  _label->setWordWrap(true);
  layout->addWidget(_label, 1);
  _delete = new QToolButton(this);
  _delete->setObjectName(QStringLiteral("actionAssignmentChipDelete"));
  _delete->setAutoRaise(true);
  _delete->setCursor(Qt::PointingHandCursor);
  _delete->setFixedSize(deleteSize + 4, deleteSize + 4);
  _delete->setIconSize(QSize(deleteSize, deleteSize));
  _delete->setAccessibleName(tr_(QStringLiteral("actionAssignmentChipRemove"), {_label->text()}));
  layout->addWidget(_delete);
  connect(_delete, &QToolButton::clicked, this, &ActionAssignmentChip::removeRequested);
  _refresh();
}

QString ActionAssignmentChip::label() const { return _label->text(); }

QString ActionAssignmentChip::iconName(const BaseCommand& command) {
  switch (command.type()) {
    case CommandTypes::keyboardInput: return QStringLiteral("keyboard");
    case CommandTypes::gestureInput: return QStringLiteral("mouse");
    case CommandTypes::mediaInput: return QStringLiteral("settings_remote");
    default: return {};
  }
}

int ActionAssignmentChip::fittingFontPixels(const QString& text, const QFont& font, int width) {
  // Tries sizes from 14 down to 7 and returns the first at which the wrapped text fits both the
  // width and three lines plus lineRoom; if none fits, 6 is returned without being measured.
  for (int pixels = largestFontPixels; pixels > smallestFontPixels; --pixels) {
    QFont f = font;
    f.setPixelSize(pixels);
    const QFontMetrics metrics(f);
    // A box 100000 pixels high lets the wrapping run without limit, so the measured height is the
    // text's own; the width is kept at 1 or more.
    const QRect box = metrics.boundingRect(QRect(0, 0, std::max(1, width), 100000), Qt::TextWordWrap, text);
    if (box.width() <= width && box.height() <= maxLines * metrics.lineSpacing() + lineRoom) return pixels;
  }
  return smallestFontPixels;
}

void ActionAssignmentChip::setMaximumChipWidth(int width) {
  // Setting the same width again skips the refresh.
  if (width == _maxWidth) return;
  _maxWidth = width;
  _refresh();
}

void ActionAssignmentChip::_refresh() {
  const qreal ratio = devicePixelRatioF();
  const QString icon = iconName(*_command);
  // The label reads on the chip, which lies on a row's value box on the sheet: the body text's
  // colour, taken as far from those grounds as a text needs.
  const AppThemeData& theme = AppThemes::currentTheme();
  // One chip colour for each of the two sheet colours: the chip fill laid over the row box's fill,
  // which is laid over the sheet. The text is checked against the colour that is actually seen.
  QList<QColor> chips;
  for (const QColor& sheet : {theme.background, theme.surface})
    chips << ReadableColors::over(chipFill(theme), ReadableColors::over(QColor::fromRgba(SettingsRow::boxFill), sheet));
  const QColor text = ReadableColors::readableOn(palette().color(QPalette::WindowText), chips, ReadableColors::textTarget);
  _label->setStyleSheet(QStringLiteral("color: %1;").arg(text.name()));
  _icon->setPixmap(icon.isEmpty() ? QPixmap() : MaterialIcons::pixmap(icon, iconSize, text, ratio));
  _delete->setIcon(QIcon(MaterialIcons::pixmap(QStringLiteral("cancel"), deleteSize, markColor(), ratio)));
  // The label's room is the maximum width less the left padding, the right margin, the icon, the
  // delete icon with its 4-pixel margin, and two gaps, with a floor of 24. With the default 360
  // this is 360 - 8 - 4 - 18 - 20 - 4 - 12 = 294.
  const int room = std::max(24, _maxWidth - padding - 4 - iconSize - deleteSize - 4 - 2 * gap);
  QFont f = _label->font();
  f.setPixelSize(fittingFontPixels(_label->text(), f, room));
  _label->setFont(f);
  const QFontMetrics metrics(f);
  const QRect box = metrics.boundingRect(QRect(0, 0, room, 100000), Qt::TextWordWrap, _label->text());
  // The label is fixed to the measured text's size, with its width capped at room, so that
  // sizeHint can read it back; updateGeometry tells the layout that the chip's hint has changed.
  _label->setFixedSize(std::min(room, box.width() + lineRoom), box.height());
  updateGeometry();
}

QSize ActionAssignmentChip::sizeHint() const {
  const QSize label = _label->size();
  // Adds up the same parts as _refresh: padding, icon, gap, label, gap, delete icon and two
  // 4-pixel margins. The height is at least 32, or the label's height plus 8 if that is taller.
  const int w = padding + iconSize + gap + label.width() + gap + deleteSize + 4 + 4;
  return {w, std::max(height, label.height() + 8)};
}

QColor ActionAssignmentChip::markColor() {
  const AppThemeData& theme = AppThemes::currentTheme();
  const auto over = ReadableColors::over;
  // The marks lie on the sheet, on a row's value box and on a chip in that box.
  QList<QColor> grounds;
  // Each sheet colour adds three grounds: the sheet, the row box on it, and a chip on that box,
  // six in all.
  for (const QColor& sheet : {theme.background, theme.surface}) {
    const QColor box = over(QColor::fromRgba(SettingsRow::boxFill), sheet);
    grounds << sheet << box << over(chipFill(theme), box);
  }
  // Aimed at the text ratio: the thin, smoothed strokes of a small icon show less than their colour.
  return ReadableColors::readableOn(theme.primary, grounds, ReadableColors::textRatio);
}

void ActionAssignmentChip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const AppThemeData& theme = AppThemes::currentTheme();
  const QColor fill = chipFill(theme);
  QColor border = theme.onSurface;
  border.setAlphaF(0.24f);
  painter.setPen(QPen(border, 1));
  painter.setBrush(fill);
  // The radius is at most 16 and at most half the height, so a short chip ends in half circles.
  const qreal radius = std::min(16.0, (rect().height() - 1) / 2.0);
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

void ActionAssignmentChip::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // A palette or style change can bring new colours, so the label colour, the icons and the
  // label's fit are worked out again.
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) _refresh();
}
