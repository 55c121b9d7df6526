/*
 * Lays its content out inside fixed margins and paints a rounded panel over a dimmed, blurred copy
 * of the window picture, topped by a translucent window colour. Until setBackdrop supplies a
 * picture, only the translucent fill is drawn. Each paint crops the stored blur at the sheet's
 * current place in its parent, so moving the sheet needs no new blur. A left press starts a drag
 * that only moves the sheet down; the release then either emits draggedAway or animates the sheet
 * back to where the drag began.
 */
#include "core/widgets/bottom_sheet.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QVBoxLayout>
#include <cmath>
#include <vector>
#include "core/widgets/prompt_overlay.h"

namespace {
constexpr int padX = 48;
constexpr int padY = 12;

// Normalised Gaussian weights reaching three sigma each way: sigma 5 gives radius 15 and 31 taps.
// Dividing by the sum keeps the brightness unchanged.
std::vector<float> kernel(double sigma) {
  const int radius = int(std::ceil(sigma * 3));
  std::vector<float> k(2 * radius + 1);
  float sum = 0;
  for (int i = -radius; i <= radius; ++i) sum += k[i + radius] = float(std::exp(-(i * i) / (2 * sigma * sigma)));
  for (float& v : k) v /= sum;
  return k;
}

// One pass along rows (horizontal) or columns; edges repeat the border pixel.
QImage pass(const QImage& src, const std::vector<float>& k, bool horizontal) {
  // Averaging premultiplied channels keeps the colour of transparent pixels from bleeding into
  // opaque ones.
  QImage out(src.size(), QImage::Format_ARGB32_Premultiplied);
  const int radius = int(k.size() / 2), w = src.width(), h = src.height();
  for (int y = 0; y < h; ++y) {
    auto* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < w; ++x) {
      float a = 0, r = 0, g = 0, b = 0;
      for (int i = -radius; i <= radius; ++i) {
        const int sx = horizontal ? std::clamp(x + i, 0, w - 1) : x;
        const int sy = horizontal ? y : std::clamp(y + i, 0, h - 1);
        const QRgb p = reinterpret_cast<const QRgb*>(src.constScanLine(sy))[sx];
        const float f = k[i + radius];
        a += f * qAlpha(p); r += f * qRed(p); g += f * qGreen(p); b += f * qBlue(p);
      }
      dst[x] = qRgba(int(r + 0.5f), int(g + 0.5f), int(b + 0.5f), int(a + 0.5f));
    }
  }
  return out;
}
}  // namespace

BottomSheet::BottomSheet(QWidget* content, bool enableDrag, QWidget* parent)
    : QWidget(parent), _content(content), _enableDrag(enableDrag) {
  setObjectName(QStringLiteral("bottomSheet"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(padX, padY, padX, padY);
  if (_content) layout->addWidget(_content);
}

int BottomSheet::heightForWidth(int width) const {
  if (!_content) return 2 * padY;
  // The content gets the width minus both side margins: a width of 400 leaves 304.
  const int inner = width - 2 * padX;
  return 2 * padY + (_content->hasHeightForWidth() ? _content->heightForWidth(inner) : _content->sizeHint().height());
}

QSize BottomSheet::sizeHint() const {
  const int w = (_content ? _content->sizeHint().width() : 0) + 2 * padX;
  return {w, heightForWidth(w)};
}

QImage BottomSheet::blurred(const QImage& image, double sigma) {
  if (image.isNull()) return image;
  const auto k = kernel(sigma);
  const QImage src = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  // A horizontal pass followed by a vertical pass gives the full two-dimensional Gaussian at far
  // lower cost.
  return pass(pass(src, k, true), k, false);
}

void BottomSheet::setBackdrop(const QImage& windowPicture) {
  // Blurred once for the whole window; painting picks the part under the sheet's current place,
  // so sliding and dragging cost nothing. The barrier dims the page behind the sheet too.
  QImage dimmed = windowPicture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  // Dimmed before blurring, so the sheet shows the same shade as the barrier around it.
  if (!dimmed.isNull()) {
    QPainter dim(&dimmed);
    dim.fillRect(dimmed.rect(), QColor(0, 0, 0, PromptOverlay::barrierAlpha));
  }
  _backdrop = blurred(dimmed, blurSigma);
  update();
}

void BottomSheet::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
  painter.setClipPath(path);
  if (!_backdrop.isNull()) {
    const qreal dpr = _backdrop.devicePixelRatio();
    // The backdrop is in device pixels, so the sheet's position and size are scaled by the ratio
    // to pick the matching part.
    const QRectF source(QPointF(geometry().topLeft()) * dpr, QSizeF(size()) * dpr);
    painter.drawImage(QRectF(rect()), _backdrop, source);
  }
  QColor canvas = palette().color(QPalette::Window);
  canvas.setAlphaF(0.8);
  painter.fillPath(path, canvas);
}

void BottomSheet::mousePressEvent(QMouseEvent* event) {
  if (_enableDrag && event->button() == Qt::LeftButton) {
    _dragStartY = int(event->globalPosition().y());
    _restY = y();
  }
  event->accept();
}

void BottomSheet::mouseMoveEvent(QMouseEvent* event) {
  // A negative start means no drag is in progress: either dragging is disabled or no left press
  // was seen.
  if (_dragStartY < 0) return;
  // Clamped at zero, so the sheet follows the pointer down but never rises above its rest place.
  const int dy = std::max(0, int(event->globalPosition().y()) - _dragStartY);
  move(x(), _restY + dy);
}

void BottomSheet::mouseReleaseEvent(QMouseEvent* event) {
  if (_dragStartY < 0) return;
  const int dy = int(event->globalPosition().y()) - _dragStartY;
  _dragStartY = -1;
  // A release more than a third of the height below the start closes the sheet: a 300-pixel sheet
  // must be dragged over 100 pixels. Otherwise it slides back in 150 ms.
  if (dy > height() / 3) {
    Q_EMIT draggedAway();
    return;
  }
  auto* back = new QPropertyAnimation(this, "pos", this);
  back->setDuration(150);
  back->setEndValue(QPoint(x(), _restY));
  back->start(QAbstractAnimation::DeleteWhenStopped);
}

