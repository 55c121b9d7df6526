/*
 * Draws and hit-tests one remote button. Its rectangles are the widget rect minus the ring spacing
 * and the margin. _shape turns any rectangle into either the rounded rect or the centred circle,
 * and that one shape serves painting, the tap test in hitButton and the mask set on each resize. A
 * paint lays down the dark ring if there is one, then the themed gradient surface. Then, clipped
 * to the surface, it draws the icon disc, the label and the press veil.
 */
#include "modules/prompter/widgets/remote_button.h"
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QResizeEvent>
#include "core/service_registry.h"
#include "core/values/app_themes.h"
#include "core/values/readable_colors.h"
#include "globals/controllers/global_controller.h"
#include "globals/widgets/material_icons.h"
#include "globals/widgets/slide_panel_colors.h"

namespace {

// Shrinks rect by each side of m; for example, a 100x100 rect with 6 px all round gives 88x88 at
// (6,6).
QRectF inset(const QRectF& rect, const QMargins& m) {
  return rect.adjusted(m.left(), m.top(), -m.right(), -m.bottom());
}

}  // namespace

RemoteButton::RemoteButton(RemoteButtonOptions options, QWidget* parent)
    : QAbstractButton(parent), _options(std::move(options)) {
  setFocusPolicy(Qt::NoFocus);
  setAttribute(Qt::WA_Hover);
  setCursor(Qt::PointingHandCursor);
  setText(_options.label);
  setAccessibleName(_options.label);
  setMinimumSize(48, 48);
  // clicked fires only after a release inside hitButton's shape; an empty onTap is skipped.
  connect(this, &QAbstractButton::clicked, this, [this] {
    if (_options.onTap) _options.onTap();
  });
}

void RemoteButton::setFace(const QString& icon, const QColor& iconColor, const QString& label) {
  _options.icon = icon;
  _options.iconColor = iconColor;
  _options.label = label;
  setText(label);
  setAccessibleName(label);
  update();
}

QList<QColor> RemoteButton::darkColors() { return {QColor(0x1E1E1E), QColor(0x242424), QColor(0x2A2A2A)}; }

QList<QColor> RemoteButton::_getColors(std::optional<ThemeMode> themeMode) {
  // With no mode given, the mode comes from the registered GlobalController's settings, or from a
  // default AppSettings when none is registered.
  if (!themeMode) {
    auto* controller = ServiceRegistry::instance().tryFind<GlobalController>();
    themeMode = controller ? controller->appSettings.themeMode : AppSettings().themeMode;
  }
  // Every mode but light gets the fixed greys.
  if (*themeMode != ThemeMode::light) return darkColors();
  const AppThemeData& data = AppThemes::currentTheme();
  const AppThemeName theme = data.themeName;
  // The labels lie on any part of the gradient, its light end too: each colour of the theme's is
  // taken just as far from the label colour as a text needs to stand out from it, keeping its hue.
  QColor label = data.onPrimary;
  // Made opaque, so the readability target is measured against the full label colour.
  label.setAlpha(255);
  QList<QColor> colors;
  // The order dark, normal, light pairs with the stops 0, 0.75 and 1 of _getStops.
  for (const AppThemeColorType type : {AppThemeColorType::dark, AppThemeColorType::normal, AppThemeColorType::light})
    colors << ReadableColors::readableOn(AppThemes::getBaseColor(theme, type), {label}, ReadableColors::textTarget);
  return colors;
}

QRectF RemoteButton::outerRect() const {
  const QRectF all = QRectF(rect());
  // With a ring, the outer shape is inset by the ring spacing alone; the margin then applies
  // inside it, for the surface only.
  return _options.ringSpacing ? inset(all, *_options.ringSpacing) : inset(all, _options.margin);
}

QRectF RemoteButton::surfaceRect() const {
  const QRectF all = QRectF(rect());
  // For example, a 200x200 widget with ring 64 and margin 12 gives outer 72x72 at (64,64) and
  // surface 48x48 at (76,76).
  return _options.ringSpacing ? inset(inset(all, *_options.ringSpacing), _options.margin) : inset(all, _options.margin);
}

QPainterPath RemoteButton::_shape(const QRectF& rect) const {
  QPainterPath path;
  if (_options.circular) {
    // The diameter is the shorter side, centred, so a non-square rect still gives a circle rather
    // than an ellipse.
    const qreal d = qMin(rect.width(), rect.height());
    path.addEllipse(QRectF(rect.center().x() - d / 2, rect.center().y() - d / 2, d, d));
  } else {
    path.addRoundedRect(rect, cornerRadius, cornerRadius);
  }
  return path;
}

QPainterPath RemoteButton::surfaceShape() const { return _shape(surfaceRect()); }

// Only the surface takes the tap, so a press on the ring around it does not click.
bool RemoteButton::hitButton(const QPoint& pos) const { return surfaceShape().contains(QPointF(pos)); }

// Presses outside the drawn shape fall through to whatever lies below, so the buttons under the
// play/pause button still take taps in the corners it leaves free.
void RemoteButton::_updateMask() {
  // Grown by 1.5 px on each side, so the integer mask polygon does not cut off the antialiased
  // edge of the shape.
  const QRectF outer = outerRect().adjusted(-1.5, -1.5, 1.5, 1.5);
  // A widget smaller than its margins has no shape, so the mask is dropped and the whole widget
  // takes presses.
  if (outer.width() <= 0 || outer.height() <= 0) return clearMask();
  setMask(QRegion(_shape(outer).toFillPolygon().toPolygon()));
}

void RemoteButton::resizeEvent(QResizeEvent* event) {
  QAbstractButton::resizeEvent(event);
  _updateMask();
}

void RemoteButton::_paintSurface(QPainter& painter, const QRectF& rect, const QList<QColor>& colors) const {
  const QList<qreal> stops = _getStops();
  QGradient* gradient = nullptr;
  // Both gradients are built and the shape picks one. The radial one is centred three quarters
  // across and down, with the shorter side as its radius. The linear one runs from bottom-right to
  // top-left, so the first colour sits at the bottom-right.
  QRadialGradient radial(rect.left() + rect.width() * 0.75, rect.top() + rect.height() * 0.75,
                         qMin(rect.width(), rect.height()));
  QLinearGradient linear(rect.bottomRight(), rect.topLeft());
  gradient = _options.circular ? static_cast<QGradient*>(&radial) : static_cast<QGradient*>(&linear);
  // Stops or colours beyond the shorter of the two lists are ignored.
  for (int i = 0; i < stops.size() && i < colors.size(); ++i) gradient->setColorAt(stops.at(i), colors.at(i));
  const QPainterPath shape = _shape(rect);
  painter.fillPath(shape, *gradient);
  // A 1 px white outline at 10% alpha, traced half a pixel in so the stroke stays inside the
  // filled shape.
  painter.setPen(QPen(QColor(255, 255, 255, qRound(255 * 0.10)), 1));
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(_shape(rect.adjusted(0.5, 0.5, -0.5, -0.5)));
}

void RemoteButton::_paintContent(QPainter& painter, const QRectF& surface) const {
  const QRectF area = surface.adjusted(_options.innerSpacing.width(), _options.innerSpacing.height(),
                                       -_options.innerSpacing.width(), -_options.innerSpacing.height());
  // The icon on a faint black disc keeps its shape readable on every gradient.
  const qreal badge = _options.iconSize + 8;
  const QRectF iconBox = _options.iconPosition.place(area, QSizeF(badge, badge));
  // The disc is recentred on iconBox, because a position stretched between two sides makes iconBox
  // wider or taller than the badge.
  const QRectF disc(iconBox.center().x() - badge / 2, iconBox.center().y() - badge / 2, badge, badge);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0, 0, 0, qRound(255 * 0.26)));
  painter.drawEllipse(disc);
  MaterialIcons::paint(painter, disc.adjusted(4, 4, -4, -4), _options.icon, _options.iconColor,
                       _options.iconQuarterTurns);

  if (_options.label.isEmpty()) return;
  QFont font = this->font();
  // Rounded to whole pixels, never below 1.
  font.setPixelSize(qMax(1, qRound(_options.labelFontSize)));
  painter.setFont(font);
  const QFontMetricsF metrics(font);
  // Gets 2 px of slack and is capped at the area's width; a longer label is elided to the box
  // below.
  const qreal textWidth = qMin(metrics.horizontalAdvance(_options.label) + 2, area.width());
  const QRectF labelBox = _options.labelPosition.place(area, QSizeF(textWidth, metrics.height()));
  painter.setPen(SlidePanelColors::from(palette()).primaryText);
  painter.drawText(labelBox, Qt::AlignCenter, metrics.elidedText(_options.label, Qt::ElideRight, labelBox.width()));
}

void RemoteButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The ring is painted in the fixed dark greys under the surface, whatever the theme.
  if (_options.ringSpacing) _paintSurface(painter, outerRect(), darkColors());
  const QRectF surface = surfaceRect();
  // A surface too small to exist gets no gradient, content or veil; the ring stays.
  if (surface.width() <= 0 || surface.height() <= 0) return;
  _paintSurface(painter, surface, _getColors());

  painter.save();
  painter.setClipPath(_shape(surface));
  _paintContent(painter, surface);
  // Tap feedback: a light veil while pressed, a fainter one under the pointer.
  const int veil = isDown() ? 36 : (underMouse() ? 12 : 0);
  if (veil > 0) painter.fillPath(_shape(surface), QColor(255, 255, 255, veil));
  // Restoring drops the clip, so it never reaches a later paint.
  painter.restore();
}
