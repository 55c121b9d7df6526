/*
 * A QAbstractButton that paints its own rounded plate, keyboard focus ring, icon and elided label,
 * and takes its size from the label font and fixed paddings. When onTapDown is set, the press runs
 * it; otherwise a completed click runs onTap. The press position is recorded before either signal
 * fires: from the mouse, or the button's centre for a key.
 */
#include "globals/widgets/slide_panel_button.h"
#include <QKeyEvent>
#include <QMouseEvent>

#include <QPainter>
#include <QPainterPath>
#include "globals/widgets/material_icons.h"
#include "globals/widgets/slide_panel_colors.h"
#include "core/utils/logical_keys.h"

namespace {
constexpr int horizontalPadding = 8;
constexpr int verticalPadding = 6;
constexpr int iconLabelGap = 2;
// However short the label, the button is never narrower than this.
constexpr int narrowestWidth = 56;
}  // namespace

SlidePanelButton::SlidePanelButton(const QString& label, const QString& icon, std::function<void()> onTap,
                                   std::function<void()> onTapDown, int quarterTurns, QWidget* parent)
    : QAbstractButton(parent),
      _iconName(icon),
      _onTap(std::move(onTap)),
      _onTapDown(std::move(onTapDown)),
      _quarterTurns(quarterTurns) {
  setText(label);
  setAccessibleName(label);
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_Hover);
  setFocusPolicy(Qt::TabFocus);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  connect(this, &QAbstractButton::pressed, this, [this] {
    if (_onTapDown) _onTapDown();
  });
  connect(this, &QAbstractButton::clicked, this, [this] {
    // With onTapDown set, this handler does nothing, so one tap never runs both actions.
    if (!_onTapDown && _onTap) _onTap();
  });
}

void SlidePanelButton::mousePressEvent(QMouseEvent* event) {
  // Before the press is signalled, so that a menu opened from it knows where to stand.
  _pressPoint = event->globalPosition().toPoint();
  QAbstractButton::mousePressEvent(event);
}

void SlidePanelButton::keyPressEvent(QKeyEvent* event) {
  // Recorded for every key, including keys that do not press the button, so pressPoint follows the
  // last key pressed.
  _pressPoint = mapToGlobal(rect().center());
  // Return presses the button as Space does: the press, then the tap.
  if (LogicalKeys::isPlainReturn(*event)) {
    // animateClick shows the button down briefly and then emits clicked, as a Space press would.
    animateClick();
    event->accept();
    return;
  }
  QAbstractButton::keyPressEvent(event);
}

void SlidePanelButton::setLabel(const QString& label) {
  setText(label);
  setAccessibleName(label);
  updateGeometry();
  update();
}

void SlidePanelButton::setIconName(const QString& icon) {
  _iconName = icon;
  update();
}

QFont SlidePanelButton::labelFont() const {
  QFont f = font();
  f.setPixelSize(labelPixelSize);
  return f;
}

QSize SlidePanelButton::sizeHint() const {
  const QFontMetrics fm(labelFont());
  // For example, a label 60 px wide gives 60 + 16 = 76; one 30 px wide gives 46, which is raised
  // to 56.
  const int width = qMax(narrowestWidth, fm.horizontalAdvance(text()) + 2 * horizontalPadding);
  // The two paddings, the icon and the gap add up to 38, plus one line height of the label font.
  const int height = verticalPadding + iconSize + iconLabelGap + fm.height() + verticalPadding;
  return {width, height};
}

// A layout never squeezes it below its natural size.
QSize SlidePanelButton::minimumSizeHint() const { return sizeHint(); }

void SlidePanelButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const SlidePanelColors colors = SlidePanelColors::from(palette());

  // The plate deepens under the pointer and more while pressed, so a tap is felt.
  qreal plateAlpha = 0.18;
  if (isDown()) plateAlpha = 0.34;
  else if (underMouse()) plateAlpha = 0.26;
  // A disabled button draws the plate, icon and label at 40 % opacity.
  painter.setOpacity(isEnabled() ? 1.0 : 0.4);
  QColor plate = colors.plateTint;
  plate.setAlphaF(float(plateAlpha));
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
  painter.fillPath(path, plate);
  // The ring is for keyboard users only, not for the button that happens to get focus first.
  if (hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
    painter.setPen(QPen(colors.primaryText, 1.5));
    painter.drawPath(path);
  }

  const QFontMetrics fm(labelFont());
  const int contentHeight = iconSize + iconLabelGap + fm.height();
  // The icon, gap and label are centred as one block in whatever height the button is given.
  const int top = (height() - contentHeight) / 2;
  MaterialIcons::paint(painter, QRectF((width() - iconSize) / 2.0, top, iconSize, iconSize), _iconName,
                       colors.primaryText, _quarterTurns);
  painter.setFont(labelFont());
  painter.setPen(colors.primaryText);
  // The label is inset 4 px on each side, half the 16 px that sizeHint adds, so at the hinted
  // width it fits with room to spare and is elided only when narrower.
  const QRect labelRect(horizontalPadding / 2, top + iconSize + iconLabelGap, width() - horizontalPadding,
                        fm.height());
  painter.drawText(labelRect, Qt::AlignHCenter | Qt::AlignVCenter,
                   fm.elidedText(text(), Qt::ElideRight, labelRect.width()));
}
