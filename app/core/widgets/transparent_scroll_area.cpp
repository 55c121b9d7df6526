#include "core/widgets/transparent_scroll_area.h"

TransparentScrollArea::TransparentScrollArea(QWidget* parent) : QScrollArea(parent) {
  // No stop of its own, framing all it holds: Tab goes to the controls inside, which it brings
  // into view as they take the keys.
  setFocusPolicy(Qt::NoFocus);
  setFrameShape(QFrame::NoFrame);
  setWidgetResizable(true);
  setStyleSheet(QString::fromLatin1(styleSheet));
}
