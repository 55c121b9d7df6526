#include "globals/widgets/slide_panel.h"

#include <QEvent>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <cmath>
#include "globals/widgets/slide_panel_card.h"
#include "globals/widgets/slide_panel_grabber.h"

SlidePanel::SlidePanel(const QList<QWidget*>& controls, SlidePanelOptions options, QWidget* page)
    : QWidget(page),
      _options(std::move(options)),
      _animation(new SlidePanelAnimation(_options.isOpen ? 0.0 : 1.0, _options.durationMs, this)),
      _card(new SlidePanelCard(controls, _options, this)),
      _grabber(new SlidePanelGrabber(_options.anchor, !_options.hideGrabber, this)) {
  if (!_options.key.isEmpty()) setObjectName(_options.key);
  _isGrabberHidden = _options.hideGrabber || (_options.autoHideGrabber && !_options.isOpen);
  if (_isGrabberHidden) _grabber->setShown(false, false);
  connect(_animation, &SlidePanelAnimation::valueChanged, this, [this] { relayout(); });
  connect(_animation, &SlidePanelAnimation::statusChanged, this, [this](SlidePanelAnimation::Status s) {
    relayout();
    Q_EMIT statusChanged(s);
  });
  connect(_grabber, &SlidePanelGrabber::tapped, this, [this] { onGrabberTapped(); });
  connect(_grabber, &SlidePanelGrabber::visibilityChanged, this, [this] { update(); });
  if (page) page->installEventFilter(this);
  raise();
  relayout();
  // A page already on screen does not show children added later by itself.
  if (page && page->isVisible()) show();
}

SlidePanel* SlidePanel::find(const QWidget* page, const QString& key) {
  if (!page || key.isEmpty()) return nullptr;
  return page->findChild<SlidePanel*>(key, Qt::FindDirectChildrenOnly);
}

void SlidePanel::togglePanelVisible() {
  if (_animation->isOutOfView()) _animation->open();
  else _animation->close();
}

void SlidePanel::onGrabberTapped() {
  if (_options.hideGrabber) return;
  const bool opening = _animation->isOutOfView();
  if (opening) _animation->open();
  else _animation->close();
  if (_options.onOpenChanged) _options.onOpenChanged(opening);
  if (_options.autoHideGrabber) setGrabberVisible(opening);
}

void SlidePanel::setGrabberVisible(bool visible) {
  const bool hidden = _options.hideGrabber || !visible;
  if (hidden == _isGrabberHidden) return;
  _isGrabberHidden = hidden;
  _grabber->setShown(!hidden);
  update();
}

qreal SlidePanel::offset() const { return -(_animation->curvedValue() * _extent); }

qreal SlidePanel::chevronAngle() const { return _animation->curvedValue() * M_PI; }

bool SlidePanel::autoHidingActive() const { return _options.autoHideGrabber && _animation->isOutOfView(); }

QSize SlidePanel::sizeHint() const {
  const QSize card = _card->sizeHint();
  const QSize grab = SlidePanelGrabber::sizeFor(_options.anchor);
  if (isVerticalEdge(_options.anchor)) return {card.width() + grab.width(), qMax(card.height(), grab.height())};
  return {qMax(card.width(), grab.width()), card.height() + grab.height()};
}

void SlidePanel::measure() {
  if (_measured) return;
  _measured = true;
  _card->ensurePolished();
  if (_card->layout()) _card->layout()->activate();
  const QSize card = _card->sizeHint();
  _extent = isVerticalEdge(_options.anchor) ? card.width() : card.height();
  relayout();
  if (_options.onPanelExtent) {
    // Reported once the first frame is out, as the pages expect when they lay out around it.
    QTimer::singleShot(0, this, [this] {
      if (_options.onPanelExtent) _options.onPanelExtent(isVerticalEdge(_options.anchor) ? width() : height());
    });
  }
}

void SlidePanel::relayout() {
  const QWidget* page = parentWidget();
  if (!page) return;
  const bool vertical = isVerticalEdge(_options.anchor);
  const QSize available = page->size();
  const QSize grab = SlidePanelGrabber::sizeFor(_options.anchor);
  QSize card = _card->sizeHint();
  // Along the edge the panel never outgrows the page; a scrollable card scrolls instead.
  if (vertical) card.setHeight(qMax(qMin(card.height(), available.height()), _card->minimumSizeHint().height()));
  else card.setWidth(qMax(qMin(card.width(), available.width()), _card->minimumSizeHint().width()));
  const QSize whole = vertical ? QSize(card.width() + grab.width(), qMax(card.height(), grab.height()))
                               : QSize(qMax(card.width(), grab.width()), card.height() + grab.height());

  // Card first at the left and top edges, grabber first at the right and bottom ones, so the
  // grabber always faces the page's interior; the shorter of the two is centred beside the other.
  const bool cardFirst = _options.anchor == Anchor::left || _options.anchor == Anchor::top;
  QRect cardRect, grabRect;
  if (vertical) {
    const int cardX = cardFirst ? 0 : grab.width();
    const int grabX = cardFirst ? card.width() : 0;
    cardRect = QRect(QPoint(cardX, (whole.height() - card.height()) / 2), card);
    grabRect = QRect(QPoint(grabX, (whole.height() - grab.height()) / 2), grab);
  } else {
    const int cardY = cardFirst ? 0 : grab.height();
    const int grabY = cardFirst ? card.height() : 0;
    cardRect = QRect(QPoint((whole.width() - card.width()) / 2, cardY), card);
    grabRect = QRect(QPoint((whole.width() - grab.width()) / 2, grabY), grab);
  }

  const int shift = int(std::lround(-offset()));  // how far past the edge, in pixels
  QPoint pos;
  switch (_options.anchor) {
    case Anchor::left: pos.setX(-shift); break;
    case Anchor::right: pos.setX(available.width() - whole.width() + shift); break;
    case Anchor::top: pos.setY(-shift); break;
    case Anchor::bottom: pos.setY(available.height() - whole.height() + shift); break;
  }
  if (vertical) {
    const int room = available.height() - whole.height();
    switch (_options.alignment) {
      case PanelAlignment::start: pos.setY(0); break;
      case PanelAlignment::center: pos.setY(room / 2); break;
      case PanelAlignment::end: pos.setY(room); break;
    }
  } else {
    pos.setX((available.width() - whole.width()) / 2);
  }

  setGeometry(QRect(pos, whole));
  _card->setGeometry(cardRect);
  _grabber->setGeometry(grabRect);
  _grabber->setChevronAngle(chevronAngle());
}

bool SlidePanel::event(QEvent* event) {
  // The card's controls changed their size: the panel follows, the sliding distance does not.
  if (event->type() == QEvent::LayoutRequest) relayout();
  return QWidget::event(event);
}

bool SlidePanel::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) relayout();
  return QWidget::eventFilter(watched, event);
}

void SlidePanel::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  measure();
}

void SlidePanel::paintEvent(QPaintEvent*) {
  // The card draws its own shadow inside its margin; the grabber's is drawn here, beneath it.
  const qreal elevation = _options.elevation * _grabber->visibility();
  if (elevation <= 0) return;
  QPainter painter(this);
  SlidePanelCard::paintShadow(painter, SlidePanelGrabber::shape(_options.anchor, QRectF(_grabber->geometry())),
                              elevation);
}

void SlidePanel::enterEvent(QEnterEvent* event) {
  if (autoHidingActive() && _options.nativeDesktop) setGrabberVisible(true);
  QWidget::enterEvent(event);
}

void SlidePanel::leaveEvent(QEvent* event) {
  if (autoHidingActive() && _options.nativeDesktop) setGrabberVisible(false);
  QWidget::leaveEvent(event);
}

void SlidePanel::mousePressEvent(QMouseEvent* event) {
  // On touch systems a tap beside an auto-hidden grabber shows or hides it; the grabber takes
  // its own taps before they get here.
  if (autoHidingActive() && !_options.nativeDesktop) {
    setGrabberVisible(_isGrabberHidden);
    event->accept();
    return;
  }
  QWidget::mousePressEvent(event);
}
