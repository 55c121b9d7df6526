/*
 * Keeps a small badge in step with the remote service. The constructor connects the service's
 * state signal and its connections-dirty update to _refresh, which picks the badge, sets the
 * tooltip and shows or hides the widget. paintEvent draws a rounded square in the badge's colour
 * with an icon. A left click released on a visible badge repeats the tooltip text as a snackbar.
 */
#include "globals/widgets/remote_indicator.h"

#include <QMouseEvent>
#include <QPainter>
#include "core/service_registry.h"
#include "core/utils/misc_helper.h"
#include "core/values/app_themes.h"
#include "globals/widgets/material_icons.h"
#include "services/remote_manager/remote_manager_service.h"
#include "translations/app_translations.h"

RemoteIndicator::RemoteIndicator(RemoteManagerService* service, QWidget* parent)
    : QWidget(parent), _service(service ? service : ServiceRegistry::instance().tryFind<RemoteManagerService>()) {
  setObjectName(QStringLiteral("remoteIndicator"));
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  if (_service) {
    connect(_service, &RemoteManagerService::stateChanged, this, &RemoteIndicator::_refresh);
    _service->updateHub().subscribe(QString::fromLatin1(RemoteManagerService::widgetIdServerConnectionsDirty), this,
                                    [this] { _refresh(); });
  }
  _refresh();
}

void RemoteIndicator::_refresh() {
  // Being a host wins over being a controller: while the server is active, the client state is not
  // looked at.
  Badge badge = Badge::none;
  if (_service && _service->serverActive())
    badge = _service->hasAcceptedConnections() ? Badge::hostControlled : Badge::hostWaiting;
  else if (_service && _service->clientConnected())
    badge = Badge::controller;
  _badge = badge;
  setToolTip(tooltipText());
  // Takes no room at all when there is nothing to show.
  setVisible(badge != Badge::none);
  // The size hint jumps between 0x0 and 36x28 with the badge, so the layout must be told.
  updateGeometry();
  update();
}

QString RemoteIndicator::tooltipText() const {
  if (!_service || _badge == Badge::none) return {};
  if (_badge == Badge::controller) {
    // An empty host id reads as the translated placeholder rather than an empty slot.
    const QString host = _service->clientHostId().isEmpty() ? tr_(QStringLiteral("placeholderNone")) : _service->clientHostId();
    return tr_(QStringLiteral("remoteIsClientConnectedTooltip"), {host});
  }
  return tr_(QStringLiteral("remoteIsServerActivatedTooltip"), {_service->getServerConnectionsDisplayId()});
}

// 28 + 8 = 36 wide; the box is drawn from x 0, so the gap is an empty strip on its right.
QSize RemoteIndicator::sizeHint() const { return _badge == Badge::none ? QSize(0, 0) : QSize(boxSize + gap, boxSize); }

void RemoteIndicator::paintEvent(QPaintEvent*) {
  if (_badge == Badge::none) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF box(0, (height() - boxSize) / 2.0, boxSize, boxSize);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor::fromRgba(_badge == Badge::hostWaiting ? hostWaitingColor : connectedColor));
  painter.drawRoundedRect(box, 4, 4);
  const QString icon = _badge == Badge::controller ? QStringLiteral("control_camera") : QStringLiteral("cloud_upload");
  // (28 - 20) / 2 = 4 on each side of the icon.
  const qreal inset = (boxSize - iconSize) / 2.0;
  MaterialIcons::paint(painter, box.adjusted(inset, inset, -inset, -inset), icon, AppThemes::getPrimaryTextColor());
}

void RemoteIndicator::mouseReleaseEvent(QMouseEvent* event) {
  // Acts only on a release inside the widget, so pressing and dragging out does nothing; the base
  // handler still runs.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && _badge != Badge::none)
    MiscHelper::showSnackbar(tooltipText(), MiscHelperSnackbarTypes::info);
  QWidget::mouseReleaseEvent(event);
}
