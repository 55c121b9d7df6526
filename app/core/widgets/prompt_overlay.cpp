#include "core/widgets/prompt_overlay.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QTimer>
#include <algorithm>
#include "core/utils/focus_ring.h"

namespace {
constexpr int dialogInsetX = 40;
constexpr int dialogInsetY = 24;
constexpr int sheetMaxWidth = 640;
constexpr int slideMs = 250;
}  // namespace

PromptOverlay::PromptOverlay(QWidget* window, QWidget* panel, Placement placement)
    : QWidget(window), _panel(panel), _placement(placement) {
  setAttribute(Qt::WA_NoSystemBackground);
  setFocusPolicy(Qt::StrongFocus);
  // Holds the focus only when the prompt has no control of its own (a progress): a frame around
  // the whole window would say nothing.
  setProperty(FocusRing::hiddenProperty, true);
  _panel->setParent(this);
  window->installEventFilter(this);
  _focusWatch = connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { _keepFocus(now); });
  hide();
}

// The children go in QWidget's destructor, and a focused one moves the focus as it goes: by then
// this is no overlay any more, so the watch ends first.
PromptOverlay::~PromptOverlay() { disconnect(_focusWatch); }

bool PromptOverlay::isTopmost() const {
  const QObjectList siblings = parentWidget()->children();
  for (auto it = siblings.crbegin(); it != siblings.crend(); ++it) {
    auto* overlay = qobject_cast<PromptOverlay*>(*it);
    if (overlay && overlay->isVisible()) return overlay == this;
  }
  return false;
}

void PromptOverlay::open() {
  // Where the keyboard was, so that it goes back there when the prompt closes, as it does after a
  // desktop dialog: the button that opened it, the text being edited.
  // The window's own focus widget, which it keeps while another window (a file dialog) is active.
  if (QWidget* before = window()->focusWidget(); before && !isAncestorOf(before)) _returnFocusTo = before;
  setGeometry(parentWidget()->rect());
  show();
  raise();
  layoutPanel();
  _panel->show();
  QWidget* focus = _panel->focusProxy() ? _panel : _firstStop();
  if (focus) focus->setFocus(Qt::PopupFocusReason);
  else setFocus(Qt::PopupFocusReason);
  if (_placement == Placement::bottom) {
    auto* slide = new QPropertyAnimation(_panel, "pos", _panel);
    slide->setDuration(slideMs);
    slide->setStartValue(QPoint(_panel->x(), height()));
    slide->setEndValue(_panel->pos());
    slide->setEasingCurve(QEasingCurve::OutCubic);
    slide->start(QAbstractAnimation::DeleteWhenStopped);
  }
}

QRect PromptOverlay::_panelRect() const {
  const QSize hint = _panel->sizeHint();
  if (_placement == Placement::bottom) {
    const int w = std::min(width(), sheetMaxWidth);
    const int h = std::min(_panel->heightForWidth(w) > 0 ? _panel->heightForWidth(w) : hint.height(), height() * 9 / 16);
    return QRect((width() - w) / 2, height() - h, w, h);
  }
  const int maxW = std::max(0, width() - 2 * dialogInsetX);
  const int maxH = std::max(0, height() - 2 * dialogInsetY);
  const int w = std::clamp(hint.width(), std::min(280, maxW), maxW);
  const int h = std::min(_panel->hasHeightForWidth() ? _panel->heightForWidth(w) : hint.height(), maxH);
  return QRect((width() - w) / 2, (height() - h) / 2, w, h);
}

void PromptOverlay::layoutPanel() { _panel->setGeometry(_panelRect()); }

bool PromptOverlay::event(QEvent* event) {
  // The panel asks for another size (its content grew or shrank while shown): a new size is given,
  // and a sheet that is still sliding up keeps its place.
  if (event->type() == QEvent::LayoutRequest && isVisible()) {
    const QRect fitted = _panelRect();
    if (fitted.size() != _panel->size()) _panel->setGeometry(fitted);
  }
  return QWidget::event(event);
}

bool PromptOverlay::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) {
    setGeometry(parentWidget()->rect());
    layoutPanel();
  }
  return QWidget::eventFilter(watched, event);
}

void PromptOverlay::hideEvent(QHideEvent* event) {
  // Before Qt moves the focus out of a hidden overlay to whatever comes next in the chain.
  // A window minimised hides it too, and the prompt is still open then.
  QWidget* back = _returnFocusTo;
  QWidget* focus = window()->focusWidget();
  if (!event->spontaneous() && back && back->isVisible() && back->isEnabled() && (focus == this || isAncestorOf(focus)))
    back->setFocus(Qt::PopupFocusReason);
  QWidget::hideEvent(event);
}

void PromptOverlay::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor(0, 0, 0, barrierAlpha));
}

void PromptOverlay::mousePressEvent(QMouseEvent* event) {
  if (!_panel->geometry().contains(event->position().toPoint())) Q_EMIT barrierTapped();
  event->accept();
}

void PromptOverlay::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) Q_EMIT escapePressed();
  event->accept();
}

void PromptOverlay::_keepFocus(QWidget* now) {
  // The page behind stays reachable by Tab otherwise; a modal prompt keeps the focus.
  if (!isVisible() || !isTopmost() || !now || now == this || isAncestorOf(now)) return;
  if (now->window() != window()) return;
  QTimer::singleShot(0, this, [this] {
    // Given back meanwhile (a prompt opened from this one closed): it stays where it was put.
    const QWidget* focus = QApplication::focusWidget();
    if (focus && (focus == this || isAncestorOf(focus))) return;
    if (QWidget* next = _firstStop()) next->setFocus(Qt::TabFocusReason);
    else setFocus(Qt::TabFocusReason);
  });
}

QWidget* PromptOverlay::_firstStop() const {
  // The first control Tab would reach, never merely the next widget of the chain: that is often
  // the title, which then held the focus, framed, with Return and the buttons out of reach. Content
  // made before the panel joins the chain where it was reparented, so the whole ring is walked.
  QWidget* w = _panel->nextInFocusChain();
  for (int guard = 0; w && w != _panel && guard < 10000; w = w->nextInFocusChain(), ++guard)
    if (_panel->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled()) return w;
  return nullptr;
}
