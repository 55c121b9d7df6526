#pragma once
// Two arcs of a ring turning once per period: the splash's progress spinner.
#include <QColor>
#include <QWidget>
#include "app_export.h"

class QVariantAnimation;

class APP_EXPORT DualRingSpinner : public QWidget {
  Q_OBJECT
 public:
  explicit DualRingSpinner(int size, double lineWidth, QColor color, int periodMs, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  double _lineWidth;
  QColor _color;
  double _angle = 0;
  QVariantAnimation* _animation;
};
