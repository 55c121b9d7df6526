/*
 * Reads the SVG bytes once at construction and takes their natural size. It fits the picture into
 * the view at the requested width, keeping its aspect ratio, and paints a rasterised copy that is
 * redrawn only when its pixel size changes.
 */
#include "modules/splash/widgets/svg_logo_view.h"

#include <QFile>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include "core/utils/misc_helper.h"

SvgLogoView::SvgLogoView(const QString& resourcePath, QWidget* parent) : QWidget(parent) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  QFile file(resourcePath);
  if (file.open(QIODevice::ReadOnly)) _bytes = file.readAll();
  // An empty natural size makes isValid false and logoRect empty, so paintEvent then draws
  // nothing.
  _natural = MiscHelper::svgSize(_bytes);
}

void SvgLogoView::setLogoWidth(double width) {
  _width = width;
  update();
}

QRectF SvgLogoView::logoRect() const {
  if (_natural.isEmpty()) return {};
  // Example: request 640 in a 500 by 200 view with a 400 by 200 picture. w is 500 and h would be
  // 250, which is too tall, so h becomes 200 and drawW 400, and x is (500-400)/2 = 50.
  const double w = std::min(_width, static_cast<double>(width()));
  double h = w * _natural.height() / _natural.width();
  double drawW = w;
  if (h > height()) {
    h = height();
    drawW = h * _natural.width() / _natural.height();
  }
  return QRectF((width() - drawW) / 2.0, (height() - h) / 2.0, drawW, h);
}

void SvgLogoView::paintEvent(QPaintEvent*) {
  const QRectF area = logoRect();
  if (area.isEmpty()) return;
  const double drawW = area.width(), h = area.height();
  // Drawn once per size, in device pixels; the splash's fade repaints it every frame.
  const qreal ratio = devicePixelRatioF();
  // Each side is at least one pixel; for example, 200.4 by 50 at ratio 2 rounds to 401 by 100.
  const QSize pixels(std::max(1, int(std::lround(drawW * ratio))), std::max(1, int(std::lround(h * ratio))));
  if (_drawn.size() != pixels) {
    _drawn = MiscHelper::drawSvg(_bytes, pixels);
    _drawn.setDevicePixelRatio(ratio);
  }
  // A null result has size 0 by 0, which never equals pixels, so the next paint tries to draw
  // again.
  if (_drawn.isNull()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawImage(area, _drawn);
}
