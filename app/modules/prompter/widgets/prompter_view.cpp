/*
 * Keeps the layout and tint pointers, the scroll position and the top inset that the controller
 * hands in, and repaints through PrompterTextPainter with the view's own line cache. Each setter
 * stores its value and schedules a repaint. setScriptLayout also empties the cache, whose pictures
 * were drawn from the old layout. The inset is kept in window pixels and turned into laid-out
 * pixels with topInsetFor on each use, so it always follows the current layout.
 */
#include "modules/prompter/widgets/prompter_view.h"
#include <QPainter>
#include "modules/prompter/script_layout_result.h"
#include "modules/prompter/widgets/prompter_text_painter.h"

PrompterView::PrompterView(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::StrongFocus);
  setObjectName(QStringLiteral("prompterView"));
}

void PrompterView::setScriptLayout(const ScriptLayoutResult* layout) {
  _layout = layout;
  _cache.clear();
  update();
}

void PrompterView::setVoiceTints(const VoiceTints* tints) {
  _tints = tints;
  update();
}

void PrompterView::jumpTo(double pos) {
  // An unchanged position schedules no repaint.
  if (pos == _pos) return;
  _pos = pos;
  update();
}

void PrompterView::setTopInset(double windowPixels) {
  if (windowPixels == _topInset) return;
  _topInset = windowPixels;
  update();
}

QRectF PrompterView::listRect() const {
  if (!_layout) return {};
  return PrompterTextPainter::columns(*_layout, PrompterTextPainter::topInsetFor(*_layout, _topInset)).list;
}

double PrompterView::viewportHeight() const { return _layout ? listRect().height() : 0.0; }

void PrompterView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (!_layout) {
    p.fillRect(rect(), Qt::black);
    // With nothing painted, lastPaintedLines reports the empty range.
    _painted = {0, 0};
    return;
  }
  _painted = PrompterTextPainter::paint(p, *_layout, _pos, QSizeF(size()), &_cache, _tints,
                                       PrompterTextPainter::topInsetFor(*_layout, _topInset));
}
