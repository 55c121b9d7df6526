#include "globals/widgets/slide_panel_card.h"

#include <QBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <cmath>
#include "globals/widgets/slide_panel_colors.h"

namespace {

// Scrolls the controls along the edge only; as tall (or wide) as its content when there is room,
// and able to shrink below it when the page is too small.
class PanelScrollArea : public QScrollArea {
 public:
  PanelScrollArea(bool vertical, QWidget* parent) : QScrollArea(parent), _vertical(vertical) {
    // No stop of its own, framing the whole card: Tab goes to the buttons, brought into view.
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
  }

  QSize sizeHint() const override { return widget() ? widget()->sizeHint() : QSize(); }
  QSize minimumSizeHint() const override {
    const QSize content = widget() ? widget()->minimumSizeHint() : QSize();
    return _vertical ? QSize(content.width(), 0) : QSize(0, content.height());
  }

 protected:
  // A mouse wheel turns into movement along the edge, whichever way the wheel goes.
  void wheelEvent(QWheelEvent* event) override {
    const QPoint delta = event->angleDelta();
    const int steps = std::abs(delta.y()) >= std::abs(delta.x()) ? delta.y() : delta.x();
    QScrollBar* bar = _vertical ? verticalScrollBar() : horizontalScrollBar();
    bar->setValue(bar->value() - steps * bar->singleStep() / 40);
    event->accept();
  }

 private:
  bool _vertical;
};

}  // namespace

SlidePanelCard::SlidePanelCard(const QList<QWidget*>& controls, const SlidePanelOptions& options, QWidget* parent)
    : QWidget(parent), _margin(options.margin), _elevation(options.elevation) {
  const bool vertical = isVerticalEdge(options.anchor);
  const auto direction = vertical ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
  auto* outer = new QBoxLayout(direction, this);
  outer->setContentsMargins(_margin + QMargins(padding, padding, padding, padding));
  outer->setSpacing(0);

  QBoxLayout* controlsLayout = outer;
  if (options.scrollable) {
    _scrollArea = new PanelScrollArea(vertical, this);
    auto* content = new QWidget(_scrollArea);
    content->setAutoFillBackground(false);
    controlsLayout = new QBoxLayout(direction, content);
    controlsLayout->setContentsMargins(0, 0, 0, 0);
    _scrollArea->setWidget(content);
    outer->addWidget(_scrollArea);
  }
  controlsLayout->setSpacing(spacing);
  for (QWidget* control : controls)
    if (control) controlsLayout->addWidget(control);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QRectF SlidePanelCard::plateRect() const { return QRectF(rect().marginsRemoved(_margin)); }

void SlidePanelCard::paintShadow(QPainter& painter, const QPainterPath& shape, qreal elevation) {
  if (elevation <= 0) return;
  // Stacked translucent outlines, wider ones fainter, stand in for a blur; the shadow falls a
  // little downwards as a light from above would cast it.
  const int layers = qBound(2, int(std::ceil(elevation)), 16);
  const qreal spread = elevation * 0.6;
  const QPainterPath shifted = shape.translated(0, elevation * 0.3);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(Qt::NoBrush);
  for (int i = layers; i >= 1; --i) {
    QColor color(0, 0, 0);
    color.setAlphaF(float(0.30 / layers));
    painter.setPen(QPen(color, 2.0 * spread * i / layers, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(shifted);
  }
  QColor core(0, 0, 0);
  core.setAlphaF(0.18f);
  painter.fillPath(shifted, core);
  painter.restore();
}

void SlidePanelCard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF plate = plateRect();
  if (plate.isEmpty()) return;
  QPainterPath path;
  path.addRoundedRect(plate, cornerRadius, cornerRadius);
  const SlidePanelColors colors = SlidePanelColors::from(palette());
  paintShadow(painter, path, _elevation);
  if (colors.dark) {
    // Dark brightness has no gradient; the card takes the dark surface colour, whole, so that the
    // text or the editor's lines under it never show through its buttons. A faint outline keeps its
    // edge apart from a page of the same grey.
    QColor surface = colors.surface;
    surface.setAlpha(255);
    painter.fillPath(path, surface);
    QColor outline = colors.primaryText;
    outline.setAlphaF(0.18f);
    painter.setPen(QPen(outline, 1));
    painter.drawPath(path);
    return;
  }
  QLinearGradient gradient(plate.topLeft(), plate.bottomLeft());
  gradient.setColorAt(0, colors.cardTop);
  gradient.setColorAt(1, colors.cardBottom);
  painter.fillPath(path, gradient);
}
