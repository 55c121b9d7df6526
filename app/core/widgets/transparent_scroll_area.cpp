#include "core/widgets/transparent_scroll_area.h"

TransparentScrollArea::TransparentScrollArea(QWidget* parent) : QScrollArea(parent) {
  setFrameShape(QFrame::NoFrame);
  setWidgetResizable(true);
  setStyleSheet(QString::fromLatin1(styleSheet));
}
