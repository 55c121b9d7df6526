#include "modules/editor/widgets/layout_pacer.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>

namespace {
// A block the layout has been through holds at least one line; one it has cleared holds none.
bool laidOut(const QTextBlock& block) { return !block.isVisible() || (block.layout() && block.layout()->lineCount() > 0); }
}  // namespace

LayoutPacer::LayoutPacer(QTextDocument* document, QObject* parent)
    : QObject(parent), _document(document), _layout(document->documentLayout()) {
  _layout->installEventFilter(this);
  _tick.setInterval(0);
  connect(&_tick, &QTimer::timeout, this, &LayoutPacer::_step);
  _tick.start();
}

LayoutPacer::~LayoutPacer() {
  if (_layout) _layout->removeEventFilter(this);
}

int LayoutPacer::laidOutTo() const {
  if (!_document) return 0;
  // The layout works from the start on, so its laid-out part is a run of whole blocks from the first.
  int low = 0, high = _document->blockCount();
  while (low < high) {
    const int middle = low + (high - low) / 2;
    if (laidOut(_document->findBlockByNumber(middle))) low = middle + 1;
    else high = middle;
  }
  if (low >= _document->blockCount()) return _document->characterCount();
  return _document->findBlockByNumber(low).position();
}

bool LayoutPacer::pending() const { return _document && laidOutTo() < _document->characterCount(); }

bool LayoutPacer::eventFilter(QObject* watched, QEvent* event) {
  // The layout's own timers: its background step, and the size it reports after one. Both repeat
  // until the layout is done, so those held back here are not lost, only left to the slices.
  if (watched == _layout && event->type() == QEvent::Timer) {
    if (!pending()) return false;
    if (!_tick.isActive()) _tick.start();
    return true;
  }
  return QObject::eventFilter(watched, event);
}

void LayoutPacer::_step() {
  if (!_document || !_layout) {
    _tick.stop();
    return;
  }
  const int from = laidOutTo();
  if (from >= _document->characterCount()) {
    _tick.stop();
    // The layout's own timer, let through again, reports the whole size.
    Q_EMIT finished();
    return;
  }
  QElapsedTimer clock;
  clock.start();
  const QTextBlock target = _document->findBlock(std::min(from + _chunk, _document->characterCount() - 1));
  _layout->blockBoundingRect(target);
  // The editor sizes its scroll range to the laid-out part whenever the layout says it grew.
  Q_EMIT _layout->documentSizeChanged(QSizeF());
  const qint64 spent = std::max<qint64>(1, clock.nsecsElapsed() / 1'000'000);
  _chunk = int(std::clamp<qint64>(qint64(_chunk) * sliceMs / spent, 1024, 1 << 20));
}
