/*
 * Builds a proxy style on Fusion that paints check box, item-view check and radio indicators
 * itself, in the colour the theme gives for each toggle state. It also fixes the indicator size
 * and label spacing, and keeps combo popups as plain lists; everything else goes to Fusion.
 * drawPrimitive sends the indicators to the two private painters. These share the file's helpers:
 * indicatorSquare for geometry, toggleState for the state, drawFocusHalo for the focus or hover
 * glow, and markOn for the colour of the mark.
 */
#include "core/utils/app_style.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyleFactory>
#include <QStyleOption>
#include "core/values/app_themes.h"

namespace {
// The indicator's square, centred in the option's rectangle and kept on whole pixels.
QRectF indicatorSquare(const QRect& rect) {
  // One of the rectangle's sides, minus 2 for the outline, but never below 8: an 18 by 18
  // rectangle gives a 16 pixel square.
  const int side = qMax(8, qMin(rect.width(), rect.height()) - 2);
  QRectF square(0, 0, side, side);
  square.moveCenter(QRectF(rect).center());
  return square;
}

QColor markOn(const QColor& fill) {
  // A light fill (luminance above 0.5) gets a near-black mark at alpha 0xDD, and a dark fill gets
  // a white one, so the mark stays visible in either theme.
  return AppThemes::relativeLuminance(fill) > 0.5 ? QColor(0, 0, 0, 0xDD) : QColor(Qt::white);
}

ToggleState toggleState(const QStyleOption* option) {
  // A partly checked box (NoChange) counts as selected, so it is filled like a checked one.
  const bool selected = option->state & (QStyle::State_On | QStyle::State_NoChange);
  return ToggleState{selected, !(option->state & QStyle::State_Enabled)};
}

void drawFocusHalo(const QStyleOption* option, QPainter* painter, const QRectF& square, const QColor& color) {
  const bool hot = option->state & (QStyle::State_HasFocus | QStyle::State_MouseOver);
  // Disabled indicators never glow, even under the mouse or with focus.
  if (!hot || !(option->state & QStyle::State_Enabled)) return;
  QColor halo = color;
  // Focus wins over hover when both hold: 0.18 alpha against 0.10.
  halo.setAlphaF(option->state & QStyle::State_HasFocus ? 0.18f : 0.10f);
  painter->setPen(Qt::NoPen);
  painter->setBrush(halo);
  // Grows by 35% of the side on each edge: a 16 pixel square gets a halo 27.2 pixels across.
  const qreal grow = square.width() * 0.35;
  painter->drawEllipse(square.adjusted(-grow, -grow, grow, grow));
}
}  // namespace

AppStyle::AppStyle(const AppThemeData& theme)
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))), _theme(theme) {}

void AppStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                             const QWidget* widget) const {
  switch (element) {
    case PE_IndicatorCheckBox:
    // Both kinds of check share one painter; returning keeps Fusion from painting its own
    // indicator over it.
    case PE_IndicatorItemViewItemCheck: _drawCheckBox(option, painter); return;
    case PE_IndicatorRadioButton: _drawRadioButton(option, painter); return;
    default: QProxyStyle::drawPrimitive(element, option, painter, widget);
  }
}

void AppStyle::_drawCheckBox(const QStyleOption* option, QPainter* painter) const {
  const ToggleState state = toggleState(option);
  const QColor color = _theme.toggleColor(state);
  const QRectF square = indicatorSquare(option->rect);
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  // A selected indicator glows in its own toggle colour, an unselected one in the theme's
  // onSurface colour.
  drawFocusHalo(option, painter, square, state.selected ? color : _theme.onSurface);
  if (!state.selected) {
    painter->setPen(QPen(color, 2));
    painter->setBrush(Qt::NoBrush);
    // Inset by one pixel so that the 2 pixel pen stays inside the square.
    painter->drawRoundedRect(square.adjusted(1, 1, -1, -1), 2, 2);
  } else {
    painter->setPen(Qt::NoPen);
    painter->setBrush(color);
    painter->drawRoundedRect(square, 2, 2);
    // Pen width is an eighth of the side but at least 2; the square cap and miter join keep the
    // tick's corner and ends sharp.
    QPen mark(markOn(color), qMax<qreal>(2.0, square.width() / 8.0), Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
    painter->setPen(mark);
    const qreal w = square.width();
    const QPointF o = square.topLeft();
    // A partly checked box shows a dash across the middle half instead of a tick.
    if (option->state & State_NoChange) {
      painter->drawLine(o + QPointF(w * 0.25, w * 0.5), o + QPointF(w * 0.75, w * 0.5));
    } else {
      QPainterPath tick;
      // The tick's points are fractions of the side: for 16 pixels they lie at (3.52, 8.32),
      // (6.72, 11.52) and (12.8, 4.8) from the top left.
      tick.moveTo(o + QPointF(w * 0.22, w * 0.52));
      tick.lineTo(o + QPointF(w * 0.42, w * 0.72));
      tick.lineTo(o + QPointF(w * 0.80, w * 0.30));
      // The open path would otherwise be filled with the box's colour.
      painter->setBrush(Qt::NoBrush);
      painter->drawPath(tick);
    }
  }
  // Undoes the pen, brush and antialiasing set above, so the caller's painter is left as it came.
  painter->restore();
}

void AppStyle::_drawRadioButton(const QStyleOption* option, QPainter* painter) const {
  const ToggleState state = toggleState(option);
  const QColor color = _theme.toggleColor(state);
  const QRectF square = indicatorSquare(option->rect);
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  drawFocusHalo(option, painter, square, state.selected ? color : _theme.onSurface);
  painter->setPen(QPen(color, 2));
  painter->setBrush(Qt::NoBrush);
  // The ring is drawn in every state; selection only adds the dot inside it.
  painter->drawEllipse(square.adjusted(1, 1, -1, -1));
  if (state.selected) {
    // An inset of 28% on each side leaves a dot 44% of the side: about 7 pixels in a 16 pixel
    // square.
    const qreal inset = square.width() * 0.28;
    painter->setPen(Qt::NoPen);
    painter->setBrush(color);
    painter->drawEllipse(square.adjusted(inset, inset, -inset, -inset));
  }
  painter->restore();
}

int AppStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
  switch (metric) {
    case PM_IndicatorWidth:
    case PM_IndicatorHeight:
    case PM_ExclusiveIndicatorWidth:
    // Check boxes and radio buttons get the same 18 pixel indicator, which indicatorSquare then
    // shrinks by 2.
    case PM_ExclusiveIndicatorHeight: return 18;
    case PM_CheckBoxLabelSpacing:
    case PM_RadioButtonLabelSpacing: return 8;
    default: return QProxyStyle::pixelMetric(metric, option, widget);
  }
}

int AppStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                        QStyleHintReturn* returnData) const {
  // Menus and combo lists look the same everywhere instead of following the native popup habits.
  if (hint == SH_ComboBox_Popup) return 0;
  return QProxyStyle::styleHint(hint, option, widget, returnData);
}
