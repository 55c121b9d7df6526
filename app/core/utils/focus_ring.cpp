#include "core/utils/focus_ring.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextEdit>
#include "core/values/app_themes.h"
#include "core/values/readable_colors.h"

namespace {
// Lies over the control it frames, to the control's own edges, so that no neighbour or scroll
// area edge cuts it; clicks go through to the control.
class FocusFrame : public QWidget {
 public:
  explicit FocusFrame(QWidget* target) : QWidget(target) {
    setObjectName(QStringLiteral("focusRing"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(target->rect());
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const auto [light, dark] = ReadableColors::focusRingTones(AppThemes::currentTheme());
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);
    // Two lines, a light one outside and a dark one in the theme's hue inside: whatever lies on
    // either side of the frame (a page of the theme's colour, a filled button, a swatch, a dark
    // card), one of the two stands out from it by 3:1 at least.
    const qreal line = FocusRing::width / 2.0;
    const qreal outer = line / 2.0, inner = line + line / 2.0;
    p.setPen(QPen(light, line));
    p.drawRoundedRect(QRectF(rect()).adjusted(outer, outer, -outer, -outer), 4, 4);
    p.setPen(QPen(dark, line));
    p.drawRoundedRect(QRectF(rect()).adjusted(inner, inner, -inner, -inner), 3, 3);
  }
};
}  // namespace

void FocusRing::install() {
  static QPointer<FocusRing> installed;
  if (installed || !qApp) return;
  installed = new FocusRing;
  installed->setParent(qApp);
  qApp->installEventFilter(installed);
}

bool FocusRing::framesFocusOf(const QWidget* widget, Qt::FocusReason reason) {
  if (!widget || widget->isWindow() || reason == Qt::MouseFocusReason) return false;
  if (widget->property(hiddenProperty).toBool()) return false;
  // No click or Tab reaches it: a screen that holds the keyboard so that its keys work, whose frame
  // would go round the whole page and say nothing.
  if (widget->focusPolicy() == Qt::NoFocus) return false;
  // These show a caret or a current item, and a border of their own in the focus colour.
  return !(qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QTextEdit*>(widget) ||
           qobject_cast<const QPlainTextEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget) ||
           qobject_cast<const QAbstractItemView*>(widget) || qobject_cast<const QMenu*>(widget) ||
           qobject_cast<const QMenuBar*>(widget));
}

bool FocusRing::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::FocusIn:
      if (auto* widget = qobject_cast<QWidget*>(watched)) {
        _detach();
        if (framesFocusOf(widget, static_cast<QFocusEvent*>(event)->reason())) _attach(widget);
      }
      break;
    case QEvent::FocusOut:
      if (watched == _target) _detach();
      break;
    case QEvent::Resize:
    case QEvent::ChildAdded:
      if (watched == _target && _frame) {
        _frame->setGeometry(_target->rect());
        _frame->raise();
      }
      break;
    default: break;
  }
  return false;
}

void FocusRing::_attach(QWidget* widget) {
  _target = widget;
  _frame = new FocusFrame(widget);
  _frame->show();
  _frame->raise();
}

void FocusRing::_detach() {
  delete _frame.data();
  _frame = nullptr;
  _target = nullptr;
}
