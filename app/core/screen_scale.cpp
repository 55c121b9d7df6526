/*
 * Holds one process-wide layer that filters the followed root's events, emitting changed on each
 * resize and whenever follow switches roots.
 */
#include "core/screen_scale.h"

#include <QEvent>
#include <QWidget>

ScreenScale& ScreenScale::instance() {
  static ScreenScale layer;
  return layer;
}

void ScreenScale::follow(QWidget* root) {
  if (_root) _root->removeEventFilter(this);
  _root = root;
  if (root) root->installEventFilter(this);
  Q_EMIT changed();
}

QSizeF ScreenScale::windowSize() const {
  // A root that is unset, deleted or of empty size falls back to the design size.
  if (_root && !_root->size().isEmpty()) return QSizeF(_root->size());
  return {designWidth, designHeight};
}

bool ScreenScale::eventFilter(QObject* watched, QEvent* event) {
  if (watched == _root && event->type() == QEvent::Resize) Q_EMIT changed();
  return QObject::eventFilter(watched, event);
}
