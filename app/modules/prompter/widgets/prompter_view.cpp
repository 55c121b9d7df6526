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
  if (pos == _pos) return;
  _pos = pos;
  update();
}

double PrompterView::viewportHeight() const { return _layout ? _layout->remoteViewSize.height() : 0.0; }

void PrompterView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (!_layout) {
    p.fillRect(rect(), Qt::black);
    _painted = {0, 0};
    return;
  }
  _painted = PrompterTextPainter::paint(p, *_layout, _pos, QSizeF(size()), &_cache, _tints);
}
