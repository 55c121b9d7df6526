/*
 * Draws an animated loading picture whose phase comes from a running clock, or from a fixed value
 * set by setPhase. A 16 ms timer repaints about sixty times a second until setPhase stops it.
 */
#include "modules/prompter/widgets/prompter_spinner.h"
#include <QPainter>
#include <QTimer>
#include <cmath>

PrompterSpinner::PrompterSpinner(Kind kind, const QColor& color, QWidget* parent)
    : QWidget(parent), _kind(kind), _color(color), _timer(new QTimer(this)) {
  // The widget is fixed at 128 by 128 and passes mouse events through to what lies beneath it.
  setFixedSize(sizeHint());
  setAttribute(Qt::WA_TransparentForMouseEvents);
  _clock.start();
  _timer->setInterval(16);
  connect(_timer, &QTimer::timeout, this, qOverload<>(&QWidget::update));
  _timer->start();
}

void PrompterSpinner::setPhase(double phase) {
  // Only the fractional part is kept: 1.25 becomes 0.25, and -0.25 becomes 0.75.
  _fixedPhase = phase - std::floor(phase);
  _timer->stop();
  update();
}

double PrompterSpinner::_phase() const {
  // A negative _fixedPhase means no phase was fixed. Example: 1500 ms elapsed gives 300 / 1200 =
  // 0.25.
  if (_fixedPhase >= 0) return _fixedPhase;
  return double(_clock.elapsed() % periodMs) / periodMs;
}

void PrompterSpinner::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const double phase = _phase();
  const QRectF box = QRectF(rect()).adjusted(8, 8, -8, -8);
  if (_kind == Kind::dualRing) {
    // Two arcs turning in opposite directions, the inner one faster.
    QPen outer(_color, 8, Qt::SolidLine, Qt::RoundCap);
    p.setPen(outer);
    // Qt arc angles are in sixteenths of a degree. The negated phase turns the outer arcs one way,
    // and the doubled inner phase turns them the other way twice as fast.
    const int start = int(-phase * 360 * 16);
    p.drawArc(box, start, 100 * 16);
    p.drawArc(box, start + 180 * 16, 100 * 16);
    QColor inner = _color;
    inner.setAlphaF(0.6f);
    p.setPen(QPen(inner, 8, Qt::SolidLine, Qt::RoundCap));
    const QRectF small = box.adjusted(20, 20, -20, -20);
    const int startInner = int(phase * 2 * 360 * 16);
    p.drawArc(small, startInner, 90 * 16);
    p.drawArc(small, startInner + 180 * 16, 90 * 16);
    return;
  }
  // Five bars rising and falling one after another.
  constexpr int bars = 5;
  // Five bars and four gaps make nine equal slots: a 112-pixel box gives slots about 12.4 pixels
  // wide.
  const double gap = box.width() / (bars * 2 - 1);
  p.setPen(Qt::NoPen);
  p.setBrush(_color);
  for (int i = 0; i < bars; ++i) {
    // Each bar lags the previous one by 0.12 of a turn and swings between 30% and 100% of the box
    // height.
    const double wave = 0.5 + 0.5 * std::sin(2 * M_PI * (phase - i * 0.12));
    const double h = box.height() * (0.3 + 0.7 * wave);
    const QRectF bar(box.left() + i * 2 * gap, box.center().y() - h / 2, gap, h);
    p.drawRoundedRect(bar, gap / 2, gap / 2);
  }
}
