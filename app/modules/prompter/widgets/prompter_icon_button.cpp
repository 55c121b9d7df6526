/*
 * Paints an icon, with an optional smaller glyph over its centre, in a fixed square at its own
 * opacity; every setter repaints. Tooltip changes are copied into the accessible name, and pointer
 * entry and exit are passed to onHover when it is set.
 */
#include "modules/prompter/widgets/prompter_icon_button.h"
#include <QEvent>
#include <QPainter>
#include "globals/widgets/material_icons.h"

PrompterIconButton::PrompterIconButton(const QString& icon, const QColor& color, double opacity, QWidget* parent)
    : QAbstractButton(parent), _icon(icon), _color(color), _opacity(opacity) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::NoFocus);
  setAttribute(Qt::WA_Hover);
  // 48 + 2 × 8 gives a 64 px square.
  setFixedSize(sizeHint());
}

bool PrompterIconButton::event(QEvent* event) {
  if (event->type() == QEvent::ToolTipChange) {
    // Taken only when no name is set or the name came from the last tooltip, which _namedAfter
    // records, so a name given elsewhere survives.
    if (accessibleName().isEmpty() || accessibleName() == _namedAfter) setAccessibleName(toolTip());
    _namedAfter = toolTip();
  }
  return QAbstractButton::event(event);
}

QSize PrompterIconButton::sizeHint() const { return {iconSize + 2 * margin, iconSize + 2 * margin}; }

void PrompterIconButton::setFace(const QString& icon, const QColor& color) {
  _icon = icon;
  _color = color;
  update();
}

void PrompterIconButton::setOpacity(double opacity) {
  _opacity = opacity;
  update();
}

void PrompterIconButton::setOverlay(const QString& icon, const QColor& color) {
  _overlay = icon;
  _overlayColor = color;
  update();
}

void PrompterIconButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setOpacity(_opacity);
  const QRectF box(margin, margin, iconSize, iconSize);
  MaterialIcons::paint(p, box, _icon, _color);
  if (!_overlay.isEmpty()) {
    // 45 % of 48 is 21.6 px, centred on the icon and raised 3 px.
    const double s = iconSize * 0.45;
    MaterialIcons::paint(p, QRectF(box.center().x() - s / 2, box.center().y() - s / 2 - 3, s, s), _overlay,
                         _overlayColor);
  }
}

void PrompterIconButton::enterEvent(QEnterEvent* event) {
  QAbstractButton::enterEvent(event);
  // The base handler runs first; an unset onHover is skipped.
  if (onHover) onHover(true);
}

void PrompterIconButton::leaveEvent(QEvent* event) {
  QAbstractButton::leaveEvent(event);
  if (onHover) onHover(false);
}
