#include "core/widgets/snackbar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include "core/widgets/bottom_sheet.h"

namespace {
constexpr int radius = 12;
// Near-black, as the dark title bar.
constexpr QRgb groundColor = 0xFF212121;

// A white check mark or error sign in a circle outline.
QPixmap icon(MiscHelperSnackbarTypes type, int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  QPen pen(Qt::white, size / 12.0);
  pen.setCapStyle(Qt::RoundCap);
  pen.setJoinStyle(Qt::RoundJoin);
  p.setPen(pen);
  const QRectF box(size * 0.1, size * 0.1, size * 0.8, size * 0.8);
  p.drawEllipse(box);
  if (type == MiscHelperSnackbarTypes::info) {
    p.drawPolyline(QPolygonF({QPointF(size * 0.3, size * 0.52), QPointF(size * 0.44, size * 0.66), QPointF(size * 0.7, size * 0.38)}));
  } else {
    p.drawLine(QPointF(size * 0.5, size * 0.28), QPointF(size * 0.5, size * 0.56));
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(size * 0.5, size * 0.7), size * 0.03, size * 0.03);
  }
  return pixmap;
}
}  // namespace

Snackbar::Snackbar(const SnackbarRequest& request, QWidget* window)
    : QFrame(window), _type(request.type), _durationMs(request.durationMs) {
  setObjectName(QStringLiteral("snackbar"));
  setAttribute(Qt::WA_TranslucentBackground);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(16, 12, 16, 12);
  row->setSpacing(14);
  auto* mark = new QLabel(this);
  mark->setPixmap(icon(_type, 28));
  row->addWidget(mark, 0, Qt::AlignVCenter);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  auto* title = new QLabel(request.title, this);
  title->setObjectName(QStringLiteral("snackbarTitle"));
  QFont bold = title->font();
  bold.setBold(true);
  title->setFont(bold);
  auto* message = new QLabel(request.message, this);
  message->setObjectName(QStringLiteral("snackbarMessage"));
  message->setWordWrap(true);
  for (QLabel* label : {title, message}) {
    // Messages carry file names and texts from outside: never read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
  }
  texts->addWidget(title);
  texts->addWidget(message);
  row->addLayout(texts, 1);
  window->installEventFilter(this);
  hide();
}

QColor Snackbar::tint(MiscHelperSnackbarTypes type) {
  QColor color = type == MiscHelperSnackbarTypes::info ? QColor(0xFF4CAF50) : QColor(0xFFF44336);
  color.setAlphaF(0.7);
  return color;
}

QColor Snackbar::background(MiscHelperSnackbarTypes type) {
  // The tint laid over a dark ground of its own rather than over the page: headings and lines of
  // the page no longer show through the message, and white text keeps its contrast on any page.
  const QColor top = tint(type);
  const QColor ground(groundColor);
  const float a = top.alphaF();
  auto mix = [a](int over, int under) { return qRound(over * a + under * (1 - a)); };
  return QColor(mix(top.red(), ground.red()), mix(top.green(), ground.green()), mix(top.blue(), ground.blue()));
}

QRect Snackbar::_restGeometry() const {
  const QWidget* window = parentWidget();
  const int w = std::min(window->width() - 2 * margin, maxWidth);
  const int h = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(w) : sizeHint().height();
  // Clear of an open sheet, whose buttons and rows it would cover for its whole time: above the
  // sheet where there is room, otherwise at the top of the window.
  int bottom = window->height() - margin;
  for (const BottomSheet* sheet : window->findChildren<BottomSheet*>())
    if (sheet->isVisible()) bottom = std::min(bottom, sheet->mapTo(window, QPoint(0, 0)).y() - margin);
  const int y = bottom - h >= margin ? bottom - h : margin;
  return {(window->width() - w) / 2, y, w, h};
}

void Snackbar::open() {
  const QRect rest = _restGeometry();
  setGeometry(rest.translated(0, rest.height() + margin));
  show();
  raise();
  auto* slide = new QPropertyAnimation(this, "pos", this);
  slide->setDuration(slideMs);
  slide->setEndValue(rest.topLeft());
  slide->setEasingCurve(QEasingCurve::OutCubic);
  slide->start(QAbstractAnimation::DeleteWhenStopped);
  QTimer::singleShot(_durationMs, this, [this] { dismiss(); });
}

void Snackbar::dismiss(int towardsX) {
  if (_closing) return;
  _closing = true;
  auto* slide = new QPropertyAnimation(this, "pos", this);
  slide->setDuration(slideMs);
  const QPoint end = towardsX == 0 ? QPoint(x(), parentWidget()->height())
                                   : QPoint(towardsX > 0 ? parentWidget()->width() : -width(), y());
  slide->setEndValue(end);
  slide->setEasingCurve(QEasingCurve::InCubic);
  connect(slide, &QPropertyAnimation::finished, this, [this] {
    hide();
    Q_EMIT closed();
    deleteLater();
  });
  slide->start(QAbstractAnimation::DeleteWhenStopped);
}

bool Snackbar::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize && !_closing && _dragStartX < 0)
    setGeometry(_restGeometry());
  // A layer the window gains while the message shows (a dialog's barrier, a page's own overlay) is
  // stacked on top of it; the message goes back above once that layer is in place.
  if (watched == parentWidget() && event->type() == QEvent::ChildAdded && !_closing) {
    QObject* child = static_cast<QChildEvent*>(event)->child();
    if (child != this && child->isWidgetType()) QTimer::singleShot(0, this, [this] { raise(); });
  }
  return QFrame::eventFilter(watched, event);
}

void Snackbar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()), radius, radius);
  painter.fillPath(path, background(_type));
}

void Snackbar::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && !_closing) _dragStartX = int(event->globalPosition().x());
  event->accept();
}

void Snackbar::mouseMoveEvent(QMouseEvent* event) {
  if (_dragStartX < 0) return;
  move(_restGeometry().x() + int(event->globalPosition().x()) - _dragStartX, y());
}

void Snackbar::mouseReleaseEvent(QMouseEvent* event) {
  if (_dragStartX < 0) return;
  const int dx = int(event->globalPosition().x()) - _dragStartX;
  _dragStartX = -1;
  if (std::abs(dx) > width() / 4) {
    dismiss(dx);
    return;
  }
  move(_restGeometry().topLeft());
}
