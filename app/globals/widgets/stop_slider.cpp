/*
 * Draws and drives a slider snapped to _stops, with one thumb or two. A press, drag or key press
 * works out a stop index and hands it to _choose, which keeps range ends from crossing and emits
 * stopChosen or rangeChosen. It does not move the thumbs itself: they follow only when the owner
 * calls setValue or setValues. Values map linearly onto a track inset by half a halo from each
 * side, so a halo at either end stays inside. While a thumb is dragged, optional value labels
 * float on the window above the thumbs, and value changes are reported to the accessibility layer.
 */
#include "globals/widgets/stop_slider.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QLocale>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include "core/values/app_themes.h"
#include "globals/widgets/stop_slider_accessible.h"

namespace {
constexpr int trackHeight = 4;
// The slider's height and the diameter of a thumb's halo; the track is inset by half of it at both
// ends.
constexpr int haloSize = 32;
}  // namespace

StopSlider::StopSlider(Stops stops, bool range, QWidget* parent)
    : QWidget(parent), _stops(stops), _range(range), _color(AppThemes::currentTheme().primary) {
  // Registers the accessibility factory before any interface is asked for; later sliders find it
  // already installed.
  StopSliderAccessible::install();
  // A single thumb keeps both entries at min; a range starts spanning the whole scale.
  _values = {stops.min, range ? stops.max : stops.min};
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setCursor(Qt::PointingHandCursor);
}

StopSlider::~StopSlider() {
  // The labels are children of the window, so they would outlive the slider; QPointer gives null
  // if the window has already deleted one, and deleting null does nothing.
  for (QPointer<QLabel>& label : _labels) delete label.data();
}

void StopSlider::setValueLabel(std::function<QString(double)> label) {
  _valueLabel = std::move(label);
  _placeValueLabels();
}

QStringList StopSlider::shownValueLabels() const {
  QStringList shown;
  for (const QPointer<QLabel>& label : _labels)
    if (label && label->isVisible()) shown << label->text();
  return shown;
}

void StopSlider::_placeValueLabels() {
  // Labels appear only with a formatter, during a drag, and when the slider sits inside some other
  // window they can float on; in any other case they are hidden.
  const bool show = _valueLabel && _dragThumb >= 0 && isVisible() && window() != this;
  for (int thumb = 0; thumb < 2; ++thumb) {
    QPointer<QLabel>& label = _labels[thumb];
    // The second label serves only a range.
    if (!show || (thumb == 1 && !_range)) {
      if (label) label->hide();
      continue;
    }
    // Made on first use, and made again if the slider now sits in another window, since a label
    // lives on the window it was made for.
    if (!label || label->parentWidget() != window()) {
      delete label.data();
      label = new QLabel(window());
      label->setObjectName(QStringLiteral("sliderValueLabel"));
      label->setAttribute(Qt::WA_TransparentForMouseEvents);
      label->setAlignment(Qt::AlignCenter);
    }
    // Dark text on a bright thumb colour, white on a dark one, split at luminance 0.4.
    const QColor text = AppThemes::relativeLuminance(_color) > 0.4 ? QColor(Qt::black) : QColor(Qt::white);
    label->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 4px; padding: 2px 6px; }")
                             .arg(_color.name(), text.name()));
    label->setText(_valueLabel(_values[thumb]));
    label->adjustSize();
    // The label's bottom centre sits 4 pixels above the thumb's top; e.g. a thumb at (100, 16)
    // gives (100, 16 − 9 − 4 = 3), mapped into the window.
    const QPoint above = mapTo(window(), (thumbCenter(thumb) - QPointF(0, thumbSize / 2.0 + 4)).toPoint());
    label->move(above.x() - label->width() / 2, above.y() - label->height());
    label->show();
    label->raise();
  }
}

QSize StopSlider::sizeHint() const { return {200, haloSize}; }
QSize StopSlider::minimumSizeHint() const { return {120, haloSize}; }

// Keeps the second value, so a single slider ignores it and a range moves only its start.
void StopSlider::setValue(double value) { setValues(value, _values[1]); }

void StopSlider::setValues(double start, double end) {
  // An unchanged pair, compared exactly, skips the repaint, the label move and the accessibility
  // event.
  if (_values[0] == start && _values[1] == end) return;
  _values = {start, end};
  update();
  _placeValueLabels();
  if (QAccessible::isActive()) {
    // Reports the value the arrow keys move, the same value StopSliderAccessible gives as current.
    QAccessibleValueChangeEvent changed(this, activeValue());
    QAccessible::updateAccessibility(&changed);
  }
}

// A single slider answers with its one value whatever _activeThumb holds.
double StopSlider::activeValue() const { return _values[_range ? _activeThumb : 0]; }

QString StopSlider::valueText() const {
  auto text = [this](double value) { return _valueLabel ? _valueLabel(value) : QLocale().toString(value); };
  if (!_range) return text(_values[0]);
  // Each end is formatted by the owner's label or by the locale, and the two are joined by an en
  // dash.
  return text(_values[0]) + QStringLiteral(" \u2013 ") + text(_values[1]);
}

void StopSlider::chooseNearest(double value) {
  const int thumb = _range ? _activeThumb : 0;
  // Goes through _choose, so it clamps, keeps range ends apart and emits just as a user's choice
  // would.
  _choose(thumb, _stops.nearest(value));
}

void StopSlider::setColor(const QColor& color) {
  _color = color;
  update();
}

qreal StopSlider::_xFor(double value) const {
  const qreal left = haloSize / 2.0, right = width() - haloSize / 2.0;
  const double span = _stops.max - _stops.min;
  // A value outside the scale pins to an end, and a zero-width scale puts every value at the left.
  // E.g. min 0, max 10, width 232: the track runs from 16 to 216, so 5 lies at 116.
  const double t = span > 0 ? std::clamp((value - _stops.min) / span, 0.0, 1.0) : 0.0;
  return left + (right - left) * t;
}

qreal StopSlider::stopX(int stop) const { return _xFor(_stops.at(stop)); }

QPointF StopSlider::thumbCenter(int thumb) const { return {_xFor(_values[thumb]), height() / 2.0}; }

int StopSlider::_stopAt(qreal x) const {
  const qreal left = haloSize / 2.0, right = width() - haloSize / 2.0;
  // The inverse of _xFor, rounded to the nearest stop; e.g. on the same 16–216 track with 4
  // divisions, x 140 gives t 0.62 and stop 2.
  const qreal t = right > left ? std::clamp((x - left) / (right - left), 0.0, 1.0) : 0.0;
  return std::clamp(int(std::lround(t * _stops.divisions)), 0, _stops.divisions);
}

int StopSlider::_currentStop(int thumb) const {
  // A stop whose stored value is cut to a whole number lies up to one step from that value; the
  // stop last chosen is kept while it still explains the value, so that keys step on past it.
  const int last = _lastStop[thumb];
  // E.g. step 0.5, stop 1 chosen and stored as 0. Going by the nearest stop, Right would give stop
  // 1 again and stay there; stop 1 lies within one step of 0, so it is kept and Right goes on to
  // stop 2.
  if (last >= 0 && std::fabs(_stops.at(last) - _values[thumb]) < _stops.step() + 1e-9) return last;
  return _stops.nearest(_values[thumb]);
}

void StopSlider::_choose(int thumb, int stop) {
  // A request past either end from a key (−1 or divisions + 1) is pinned first.
  stop = std::clamp(stop, 0, _stops.divisions);
  if (_range) {
    // The ends never cross; they may meet.
    const double other = (_values[1 - thumb] - _stops.min) / _stops.step();
    if (thumb == 0) stop = std::min(stop, int(std::floor(other + 1e-9)));
    else stop = std::max(stop, int(std::ceil(other - 1e-9)));
    stop = std::clamp(stop, 0, _stops.divisions);
  }
  // Recorded even when nothing is emitted, so drags and keys go on from this stop.
  _lastStop[thumb] = stop;
  const double value = _stops.at(stop);
  if (value == _values[thumb]) return;  // nothing changes where the thumb already stands
  // A range reports both ends with the moved one replaced; the thumbs move only once the owner
  // writes the values back.
  if (_range) Q_EMIT rangeChosen(thumb == 0 ? value : _values[0], thumb == 1 ? value : _values[1]);
  else Q_EMIT stopChosen(stop);
}

void StopSlider::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  const qreal x = event->position().x();
  int thumb = 0;
  if (_range) {
    // The nearer thumb wins. When both are equally near, a press right of the end thumb takes it
    // and any other takes the start, so thumbs that stand together can still be pulled apart.
    const qreal d0 = std::fabs(x - thumbCenter(0).x()), d1 = std::fabs(x - thumbCenter(1).x());
    thumb = d1 < d0 || (d1 == d0 && x > thumbCenter(1).x()) ? 1 : 0;
  }
  _dragThumb = thumb;
  _activeThumb = thumb;
  // Cleared so that keys afterwards go by the value until a new stop is chosen.
  _lastStop[thumb] = -1;
  _choose(thumb, _stopAt(x));
  update();
  _placeValueLabels();
}

void StopSlider::mouseMoveEvent(QMouseEvent* event) {
  if (_dragThumb < 0) return;
  const int stop = _stopAt(event->position().x());
  // Only a change of stop calls _choose, so moving within one stop emits nothing.
  if (stop != _lastStop[_dragThumb]) _choose(_dragThumb, stop);
}

void StopSlider::mouseReleaseEvent(QMouseEvent*) {
  // Ends any drag, which hides the labels and drops the stronger halo.
  _dragThumb = -1;
  update();
  _placeValueLabels();
}

void StopSlider::keyPressEvent(QKeyEvent* event) {
  const int thumb = _range ? _activeThumb : 0;
  // Arrows step from the stop that explains the present value; _choose clamps at both ends.
  const int current = _currentStop(thumb);
  switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Down: _choose(thumb, current - 1); break;
    case Qt::Key_Right:
    case Qt::Key_Up: _choose(thumb, current + 1); break;
    case Qt::Key_Home: _choose(thumb, 0); break;
    case Qt::Key_End: _choose(thumb, _stops.divisions); break;
    case Qt::Key_Space:
      // Space switches the active end of a range; a single slider passes it on.
      if (!_range) return QWidget::keyPressEvent(event);
      _activeThumb = 1 - _activeThumb;  // the other end takes the arrow keys
      update();
      break;
    default: return QWidget::keyPressEvent(event);
  }
  event->accept();
}

void StopSlider::enterEvent(QEnterEvent* event) {
  _hovered = true;
  update();
  QWidget::enterEvent(event);
}

void StopSlider::leaveEvent(QEvent* event) {
  _hovered = false;
  update();
  QWidget::leaveEvent(event);
}

void StopSlider::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const qreal cy = height() / 2.0;
  const qreal left = haloSize / 2.0, right = width() - haloSize / 2.0;
  QColor color = _color;
  // A disabled slider draws everything in the theme's disabled text colour and, further down,
  // shows no halo.
  if (!isEnabled()) color = AppThemes::currentTheme().disabledText;
  QColor faint = color;
  faint.setAlphaF(0.3f);
  painter.setPen(Qt::NoPen);
  painter.setBrush(faint);
  // The whole track, faint; the chosen part is drawn over it from the left (one thumb) or between
  // the two thumbs (a range).
  painter.drawRoundedRect(QRectF(left, cy - trackHeight / 2.0, right - left, trackHeight), 2, 2);
  const qreal from = _range ? thumbCenter(0).x() : left;
  const qreal to = _range ? thumbCenter(1).x() : thumbCenter(0).x();
  painter.setBrush(color);
  painter.drawRoundedRect(QRectF(from, cy - trackHeight / 2.0, std::max<qreal>(0, to - from), trackHeight), 2, 2);
  // Tick marks at the stops, in the contrary colour on the chosen part.
  QColor tickOn = AppThemes::relativeLuminance(color) > 0.5 ? QColor(0, 0, 0, 110) : QColor(255, 255, 255, 160);
  for (int k = 0; k <= _stops.divisions; ++k) {
    const qreal x = stopX(k);
    // A tick inside the chosen part takes the contrasting colour and the others the slider colour,
    // so each stands out from what lies under it.
    painter.setBrush(x >= from && x <= to ? tickOn : color);
    painter.drawEllipse(QPointF(x, cy), 1.2, 1.2);
  }
  for (int thumb = 0; thumb < (_range ? 2 : 1); ++thumb) {
    const QPointF c = thumbCenter(thumb);
    // Hot means dragged, or focused and moved by the keys; a hot thumb gets the stronger halo, and
    // hovering gives every thumb the fainter one.
    const bool hot = _dragThumb == thumb || (hasFocus() && (!_range || _activeThumb == thumb));
    if (isEnabled() && (hot || _hovered)) {
      QColor halo = color;
      halo.setAlphaF(hot ? 0.24f : 0.12f);
      painter.setBrush(halo);
      painter.drawEllipse(c, haloSize / 2.0, haloSize / 2.0);
    }
    // A faint shadow one pixel down and half a pixel wider than the thumb, then the thumb over it.
    painter.setBrush(QColor(0, 0, 0, 45));
    painter.drawEllipse(c + QPointF(0, 1), thumbSize / 2.0 + 0.5, thumbSize / 2.0 + 0.5);
    painter.setBrush(color);
    painter.drawEllipse(c, thumbSize / 2.0, thumbSize / 2.0);
  }
}
