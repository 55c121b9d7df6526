#include "modules/splash/widgets/svg_logo_view.h"

#include <QPainter>

SvgLogoView::SvgLogoView(const QString& resourcePath, QWidget* parent) : QWidget(parent), _renderer(resourcePath) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void SvgLogoView::setLogoWidth(double width) {
  _width = width;
  update();
}

void SvgLogoView::paintEvent(QPaintEvent*) {
  if (!_renderer.isValid()) return;
  const QSizeF natural = _renderer.defaultSize();
  if (natural.isEmpty()) return;
  const double w = std::min(_width, static_cast<double>(width()));
  double h = w * natural.height() / natural.width();
  double drawW = w;
  if (h > height()) {
    h = height();
    drawW = h * natural.width() / natural.height();
  }
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  _renderer.render(&p, QRectF((width() - drawW) / 2.0, (height() - h) / 2.0, drawW, h));
}
