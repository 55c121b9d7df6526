/*
 * Implements the remote cards' switch. setState either starts a looping one-second animation that
 * repaints the icon as a rotating arc, or stops the animation and paints a solid coloured circle.
 * Each frame of the animation calls _paintSpinner with a fraction of a turn between 0 and 1.
 */
#include "modules/remote/widgets/remote_toggle_button.h"

#include <QPainter>
#include <QVariantAnimation>
#include "translations/app_translations.h"

namespace {
QPixmap circle(QColor color, qreal ratio) {
  QPixmap pixmap(QSize(RemoteToggleButton::iconSize, RemoteToggleButton::iconSize) * ratio);
  pixmap.setDevicePixelRatio(ratio);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(color);
  // Inset by one pixel on each side so the antialiased edge is not clipped by the 16-pixel square.
  p.drawEllipse(QRectF(1, 1, RemoteToggleButton::iconSize - 2, RemoteToggleButton::iconSize - 2));
  return pixmap;
}
}  // namespace

RemoteToggleButton::RemoteToggleButton(QWidget* parent) : QPushButton(parent), _spin(new QVariantAnimation(this)) {
  setIconSize(QSize(iconSize, iconSize));
  setCursor(Qt::PointingHandCursor);
  setMinimumHeight(36);
  _spin->setStartValue(0.0);
  _spin->setEndValue(1.0);
  _spin->setDuration(1000);
  // A loop count of -1 repeats until setState stops it.
  _spin->setLoopCount(-1);
  connect(_spin, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { _paintSpinner(v.toReal()); });
}

void RemoteToggleButton::setState(bool busy, bool active, const QString& activateText, const QString& deactivateText) {
  _busy = busy;
  setEnabled(!busy);
  if (busy) {
    setText(tr_(QStringLiteral("labelPleaseWait")));
    _paintSpinner(0.0);
    // A repeated busy state keeps the running loop instead of restarting it from zero.
    if (_spin->state() != QAbstractAnimation::Running) _spin->start();
    return;
  }
  _spin->stop();
  setText(active ? deactivateText : activateText);
  setIcon(circle(QColor::fromRgba(active ? offColor : onColor), devicePixelRatioF()));
}

void RemoteToggleButton::_paintSpinner(qreal turn) {
  const qreal ratio = devicePixelRatioF();
  QPixmap pixmap(QSize(iconSize, iconSize) * ratio);
  pixmap.setDevicePixelRatio(ratio);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  QPen pen(palette().color(QPalette::Disabled, QPalette::ButtonText), 2.0);
  pen.setCapStyle(Qt::RoundCap);
  p.setPen(pen);
  // Qt angles are in sixteenths of a degree, and negative is clockwise: at turn 0.25 the start is
  // -1440, a quarter turn clockwise, and the arc always spans 270 degrees.
  p.drawArc(QRectF(2, 2, iconSize - 4, iconSize - 4), int(-turn * 360 * 16), 270 * 16);
  p.end();
  setIcon(QIcon(pixmap));
}
