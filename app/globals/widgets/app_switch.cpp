/*
 * Draws an on/off switch from Qt button state and a hover flag: a rounded track and a round thumb
 * in the current theme's toggle colours. The constructor makes the button checkable and registers
 * the accessibility interface. The enter and leave handlers set `_hovered` and repaint, and
 * paintEvent reads that flag to draw a faint halo.
 */
#include "globals/widgets/app_switch.h"

#include <QPainter>
#include "core/values/app_themes.h"
#include "core/values/readable_colors.h"
#include "globals/widgets/app_switch_accessible.h"
#include "globals/widgets/settings_row.h"

namespace {
constexpr int trackWidth = 34;
constexpr int trackHeight = 14;
constexpr int thumbSize = 20;
constexpr int haloSize = 36;
}  // namespace

AppSwitch::AppSwitch(QWidget* parent) : QAbstractButton(parent) {
  // Runs for every switch but registers only once, so each switch is reported as a check box from
  // the first one on.
  AppSwitchAccessible::install();
  setCheckable(true);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// The width lets the halo sit around the thumb at either end: 34 + 36 - 20 + 4 = 54 by 36. The
// track then spans x = 10 to 44, and the thumb centre sits at 17 or 37.
QSize AppSwitch::sizeHint() const { return {trackWidth + haloSize - thumbSize + 4, haloSize}; }

void AppSwitch::enterEvent(QEnterEvent* event) {
  _hovered = true;
  update();
  QAbstractButton::enterEvent(event);
}

void AppSwitch::leaveEvent(QEvent* event) {
  _hovered = false;
  update();
  QAbstractButton::leaveEvent(event);
}

void AppSwitch::paintEvent(QPaintEvent*) {
  const AppThemeData& theme = AppThemes::currentTheme();
  const ToggleState state{isChecked(), !isEnabled()};
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QPointF center = QRectF(rect()).center();
  const QRectF track(center.x() - trackWidth / 2.0, center.y() - trackHeight / 2.0, trackWidth, trackHeight);
  painter.setPen(Qt::NoPen);
  painter.setBrush(theme.toggleTrackColor(state));
  painter.drawRoundedRect(track, trackHeight / 2.0, trackHeight / 2.0);

  // The thumb centre sits 7 px inside the track's end, so the 20 px thumb overhangs the track by 3
  // px on that side.
  const qreal thumbX = isChecked() ? track.right() - thumbSize / 2.0 + 3 : track.left() + thumbSize / 2.0 - 3;
  const QPointF thumbCenter(thumbX, center.y());
  // Only a checked, enabled switch takes the theme's toggle colour; an unchecked one gets a fixed
  // colour for a dark or a light theme.
  QColor thumb = isChecked() && isEnabled() ? theme.toggleColor(state)
                                            : (theme.isDark() ? QColor(0xFFBDBDBD) : QColor(0xFFFAFAFA));
  // Disabled overrides both cases above with its own fixed colours, whether checked or not.
  if (!isEnabled()) thumb = theme.isDark() ? QColor(0xFF424242) : QColor(0xFFBDBDBD);
  // The theme's colour for an "on" thumb can be as dark as the tile it lies on (the red theme's):
  // it is lightened just as far as a mark needs to stand out there, its hue kept.
  if (theme.isDark() && isChecked() && isEnabled())
    thumb = ReadableColors::readableOn(thumb, SettingsRow::boxGrounds() << theme.surface << theme.background,
                                       ReadableColors::markRatio);
  // Focus outranks hover: with both, the halo takes the stronger 0.18 alpha. A disabled switch
  // shows no halo at all.
  if (isEnabled() && (hasFocus() || _hovered)) {
    QColor halo = isChecked() ? thumb : theme.onSurface;
    halo.setAlphaF(hasFocus() ? 0.18f : 0.08f);
    painter.setBrush(halo);
    painter.drawEllipse(thumbCenter, haloSize / 2.0, haloSize / 2.0);
  }
  // A soft shadow keeps the light thumb visible on light backgrounds.
  painter.setBrush(QColor(0, 0, 0, 50));
  // Drawn before the thumb, one pixel lower and half a pixel wider, so only a thin dark rim shows
  // below the thumb.
  painter.drawEllipse(thumbCenter + QPointF(0, 1), thumbSize / 2.0 + 0.5, thumbSize / 2.0 + 0.5);
  painter.setBrush(thumb);
  painter.drawEllipse(thumbCenter, thumbSize / 2.0, thumbSize / 2.0);
}
